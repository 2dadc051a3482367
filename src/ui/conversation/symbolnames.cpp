#include "symbolnames.h"

#include <QHash>

SymbolNames::SymbolNames(QObject *parent) : QObject(parent) {}

QString SymbolNames::iconFor(const QString &symbol)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb")},
        {QStringLiteral("list.bullet.clipboard"), QStringLiteral("clipboard-list")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("shield-check")},
        {QStringLiteral("checkmark.square"), QStringLiteral("square-check")},
        {QStringLiteral("brain"), QStringLiteral("brain")},
        {QStringLiteral("function"), QStringLiteral("square-function")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("square-pen")},
        {QStringLiteral("building.2"), QStringLiteral("building-2")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("tablecells"), QStringLiteral("table")},
        {QStringLiteral("ladybug"), QStringLiteral("bug")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("wand-sparkles")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("paperclip"), QStringLiteral("paperclip")},
    };
    return icons.value(symbol, symbol);
}
