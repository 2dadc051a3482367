#pragma once

#include "querymode.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// The colours of the chat screen: the one accent colour, the named colours, and what each query
// mode draws with (the send button, the mode badge, the hand-off action).
class ChatPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)

public:
    explicit ChatPalette(QObject *parent = nullptr);

    static QColor accentColor();
    static QColor orange();
    static QColor purple();
    static QColor cyan();
    static QColor green();
    static QColor blue();
    static QColor red();

    // By the view model's query mode: the mode's name (empty for the normal mode), its colour,
    // the label of the hand-off action (empty when the mode has none) and that action's colour.
    Q_INVOKABLE static QString modeName(QueryModes::QueryMode mode);
    Q_INVOKABLE static QColor modeColor(QueryModes::QueryMode mode);
    Q_INVOKABLE static QString handOffLabel(QueryModes::QueryMode mode);
    Q_INVOKABLE static QColor handOffColor(QueryModes::QueryMode mode);
};
