/*
 * Turns the symbol names used by commands and attachments into icon names through fixed tables,
 * without keeping any state between calls. An attached file takes two steps: its name is reduced
 * to a lower-case extension, the extension picks a symbol, and that symbol still has to go through
 * the icon lookup before it names a bundled icon. For example, "Scan.PNG" gives "png", then
 * "photo.fill", then "image". A new attachment symbol therefore needs an entry in the icon table
 * as well, or its name comes out of the lookup unchanged.
 */
#include "symbolnames.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <utility>

namespace {

// The one list behind both the image symbol and the image test, so the two cannot disagree about a
// file. Entries must be lower-case and without a dot, because they are compared exactly with what
// extensionOf returns; "jpg" and "jpeg" each need their own entry.
const QStringList &imageExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),
                                        QStringLiteral("tiff"), QStringLiteral("bmp")};
    return extensions;
}

// The text after the last dot of the file name: "archive.tar.GZ" gives "gz". It is empty both for
// a name without a dot and for one that ends in a dot, so callers test for emptiness.
QString extensionOf(const QString &filename)
{
    // Directories are dropped first, so that a dot in a folder name is not taken for the start of
    // an extension: "notes.v2/README" has none.
    const QString name = QFileInfo(filename).fileName();
    // The last dot counts even when it is the first character, so ".png" has the extension "png".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

}  // namespace

SymbolNames::SymbolNames(QObject *parent) : QObject(parent) {}

// A single exact, case-sensitive lookup in a table built on the first call. Several symbols may
// share an icon, as "gear" and "gearshape" both give "settings", so an icon name cannot be turned
// back into its symbol.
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
        {QStringLiteral("photo.fill"), QStringLiteral("image")},
        {QStringLiteral("doc.richtext.fill"), QStringLiteral("file-type")},
        {QStringLiteral("swift"), QStringLiteral("file-code")},
        {QStringLiteral("terminal.fill"), QStringLiteral("square-terminal")},
        {QStringLiteral("curlybraces"), QStringLiteral("braces")},
        {QStringLiteral("curlybraces.square.fill"), QStringLiteral("file-json")},
        {QStringLiteral("doc.plaintext.fill"), QStringLiteral("notepad-text")},
        {QStringLiteral("tablecells.fill"), QStringLiteral("sheet")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("file")},
        {QStringLiteral("books.vertical"), QStringLiteral("library")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("volume-2")},
        {QStringLiteral("stop.circle"), QStringLiteral("circle-stop")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("pin.fill"), QStringLiteral("pin")},
        {QStringLiteral("eyeglasses"), QStringLiteral("glasses")},
        {QStringLiteral("sidebar.left"), QStringLiteral("panel-left")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("messages-square")},
        {QStringLiteral("mic"), QStringLiteral("mic")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("circle-stop")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("wrench")},
        {QStringLiteral("key.fill"), QStringLiteral("key-round")},
        {QStringLiteral("gear"), QStringLiteral("settings")},
        {QStringLiteral("books.vertical.fill"), QStringLiteral("library")},
        {QStringLiteral("bubble.left"), QStringLiteral("message-square")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("square-check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("circle-plus")},
    };
    // The symbol is its own default, which lets bundled names and unknown ones through alike; an
    // unknown name is not reported here. No icon in the table is also a key for a different icon,
    // so mapping a result again leaves it as it is.
    return icons.value(symbol, symbol);
}

// The result belongs to the symbol vocabulary, not to the bundled set: "data.json" gives
// "curlybraces.square.fill", which iconFor turns into "file-json".
QString SymbolNames::attachmentSymbol(const QString &filename)
{
    // Tried in order; anything else, no extension included, is a plain document.
    static const QList<std::pair<QStringList, QString>> table{
        {imageExtensions(), QStringLiteral("photo.fill")},
        {{QStringLiteral("pdf")}, QStringLiteral("doc.richtext.fill")},
        {{QStringLiteral("swift")}, QStringLiteral("swift")},
        {{QStringLiteral("py")}, QStringLiteral("terminal.fill")},
        {{QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("jsx"), QStringLiteral("tsx")},
         QStringLiteral("curlybraces")},
        {{QStringLiteral("json")}, QStringLiteral("curlybraces.square.fill")},
        {{QStringLiteral("md")}, QStringLiteral("doc.plaintext.fill")},
        {{QStringLiteral("csv")}, QStringLiteral("tablecells.fill")},
    };
    const QString extension = extensionOf(filename);
    // No extension stands in two rows, so the order does not affect the result today; if rows ever
    // overlap, the earlier one wins.
    for (const auto &[extensions, symbol] : table) {
        if (!extension.isEmpty() && extensions.contains(extension))
            return symbol;
    }
    return QStringLiteral("doc.text.fill");
}

// Judges by the name alone; the file is neither opened nor required to exist.
bool SymbolNames::isImageAttachment(const QString &filename)
{
    const QString extension = extensionOf(filename);
    return !extension.isEmpty() && imageExtensions().contains(extension);
}
