#pragma once

#include "citationvalue.h"
#include "grounding.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

// The grounding verdict of a stored answer, in the form its view reads: the citations by index,
// the quotes that were not found, and whether nothing backs the answer.
struct GroundingValue {
    Q_GADGET
    QML_VALUE_TYPE(groundingValue)
    Q_PROPERTY(int citationCount READ citationCount CONSTANT)
    Q_PROPERTY(QStringList unverifiedQuotes READ unverifiedQuotes CONSTANT)
    Q_PROPERTY(bool notFound READ notFound CONSTANT)

public:
    Grounding grounding;

    int citationCount() const
    {
        return int(grounding.citations.size());
    }
    QStringList unverifiedQuotes() const
    {
        return grounding.unverifiedQuotes;
    }
    bool notFound() const
    {
        return grounding.notFound;
    }
    // The citation at `index`, in the stored order; an empty one outside the list.
    Q_INVOKABLE CitationValue citation(int index) const;

    friend bool operator==(const GroundingValue &, const GroundingValue &) = default;
};
