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
        {QStringLiteral("mic"), QStringLiteral("mic")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("circle-stop")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down")},
    };
    return icons.value(symbol, symbol);
}
