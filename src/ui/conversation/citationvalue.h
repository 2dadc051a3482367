#pragma once

#include "grounding.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// One citation of an answer as its pill shows it. Handed back to C++ whole when the pill is
// clicked, so the preview opens exactly the citation that was shown.
struct CitationValue {
    Q_GADGET
    QML_VALUE_TYPE(citationValue)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool verified READ verified CONSTANT)
    // Whether the cited file is in the user's notes; a pill without it cannot be clicked.
    Q_PROPERTY(bool inNotes READ inNotes CONSTANT)
    Q_PROPERTY(QString toolTip READ toolTip CONSTANT)

public:
    Citation citation;

    QString label() const
    {
        return citation.label();
    }
    QString path() const
    {
        return citation.path;
    }
    bool verified() const
    {
        return citation.verified;
    }
    bool inNotes() const
    {
        return !citation.sourceId.isEmpty();
    }
    QString toolTip() const;

    friend bool operator==(const CitationValue &, const CitationValue &) = default;
};
