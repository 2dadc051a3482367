/*
 * Holds the chat screen's colours and the tables from query mode to name, colour and hand-off.
 * Everything is static and without state, so C++ code calls it directly while QML uses the
 * singleton.
 */
#include "chatpalette.h"

#include "markdowntheme.h"

ChatPalette::ChatPalette(QObject *parent) : QObject(parent) {}

QColor ChatPalette::accentColor()
{
    // The leading :: picks the global function; without it the method would call itself.
    return QColor::fromRgba(::accentColor());
}

// The desktop has no common named colours; these are the dark-scheme values of ours.
QColor ChatPalette::orange()
{
    return QColor(255, 159, 10);
}

QColor ChatPalette::purple()
{
    return QColor(191, 90, 242);
}

QColor ChatPalette::cyan()
{
    return QColor(100, 210, 255);
}

QColor ChatPalette::green()
{
    return QColor(48, 209, 88);
}

QColor ChatPalette::blue()
{
    return QColor(10, 132, 255);
}

QColor ChatPalette::red()
{
    return QColor(255, 69, 58);
}

QString ChatPalette::modeName(QueryMode mode)
{
    switch (mode) {
    case QueryMode::planning:
        return QStringLiteral("Plan");
    case QueryMode::brainstorming:
        return QStringLiteral("Brainstorming");
    case QueryMode::explore:
        return QStringLiteral("Explore");
    case QueryMode::verify:
        return QStringLiteral("Verify");
    case QueryMode::normal:
        break;
    }
    return {};
}

QColor ChatPalette::modeColor(QueryMode mode)
{
    switch (mode) {
    case QueryMode::planning:
        return orange();
    case QueryMode::brainstorming:
        return purple();
    case QueryMode::explore:
        return cyan();
    case QueryMode::verify:
        return green();
    case QueryMode::normal:
        break;
    }
    // The normal mode has no colour of its own and takes the accent, as does a value outside the
    // enum.
    return accentColor();
}

QString ChatPalette::handOffLabel(QueryMode mode)
{
    // Must group the modes as handOffColor() does, or a label would appear in another step's
    // colour. Brainstorming and explore lead to planning, and planning leads to verify.
    switch (mode) {
    case QueryMode::planning:
        return QStringLiteral("→ Verify this");
    case QueryMode::brainstorming:
    case QueryMode::explore:
        return QStringLiteral("→ Plan this");
    case QueryMode::normal:
    case QueryMode::verify:
        break;
    }
    return {};
}

QColor ChatPalette::handOffColor(QueryMode mode)
{
    switch (mode) {
    case QueryMode::planning:
        // The colour is that of the mode handed to: green is modeColor() of verify, and orange
        // below is that of planning.
        return green();
    case QueryMode::brainstorming:
    case QueryMode::explore:
        return orange();
    case QueryMode::normal:
    case QueryMode::verify:
        break;
    }
    return blue();
}
