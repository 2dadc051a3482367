#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// The tints of an answer's cards and the reply button, by what they frame.
class AnswerPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor summary READ summary CONSTANT)
    Q_PROPERTY(QColor quote READ quote CONSTANT)
    Q_PROPERTY(QColor draft READ draft CONSTANT)
    Q_PROPERTY(QColor reply READ reply CONSTANT)

public:
    explicit AnswerPalette(QObject *parent = nullptr);

    static QColor accent();
    static QColor summary();
    static QColor quote();
    static QColor draft();
    static QColor reply();

    // By TypedResponseModel.NoteKind: the note card's tint and its icon.
    Q_INVOKABLE static QColor noteTint(int kind);
    Q_INVOKABLE static QString noteIcon(int kind);
};
