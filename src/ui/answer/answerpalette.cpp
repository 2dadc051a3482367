/*
 * Serves an answer's colours and note icons to QML, holding no state per object. Note tints and
 * icons come in pairs from one static table, so both lookups by kind land on the same row.
 */
#include "answerpalette.h"

#include "markdowntheme.h"
#include "responseblock.h"

#include <array>

namespace {

struct NoteStyle {
    QColor tint;
    QString icon;
};

const std::array<NoteStyle, 3> &noteStyles()
{
    // Indexed by ResponseBlock::NoteKind: info, warning, tip.
    static const std::array<NoteStyle, 3> styles{{
        {QColor::fromRgbF(0.55f, 0.78f, 1.0f), QStringLiteral("info")},
        {QColor::fromRgbF(1.0f, 0.74f, 0.4f), QStringLiteral("triangle-alert")},
        {QColor::fromRgbF(0.95f, 0.85f, 0.45f), QStringLiteral("lightbulb")},
    }};
    return styles;
}

const NoteStyle &noteStyle(int kind)
{
    const auto &styles = noteStyles();
    // A kind outside the table, such as -1 or 3, gets the info row, so no number from QML reads
    // past the array.
    return kind >= 0 && kind < int(styles.size()) ? styles[size_t(kind)]
                                                  : styles[size_t(ResponseBlock::NoteKind::Info)];
}

}  // namespace

AnswerPalette::AnswerPalette(QObject *parent) : QObject(parent) {}

QColor AnswerPalette::accent()
{
    return QColor::fromRgba(accentColor());
}

QColor AnswerPalette::summary()
{
    return QColor::fromRgbF(0.65f, 0.85f, 0.7f);
}

QColor AnswerPalette::quote()
{
    return QColor::fromRgbF(0.357f, 0.424f, 1.0f);
}

QColor AnswerPalette::draft()
{
    return QColor::fromRgbF(0.55f, 0.78f, 1.0f);
}

QColor AnswerPalette::reply()
{
    // Tied to the quote tint, so a change there moves both.
    return quote();
}

QColor AnswerPalette::noteTint(int kind)
{
    return noteStyle(kind).tint;
}

QString AnswerPalette::noteIcon(int kind)
{
    return noteStyle(kind).icon;
}
