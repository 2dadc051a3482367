#pragma once

#include <QList>
#include <QString>
#include <optional>

// One piece of an assistant answer: plain Markdown, or a piece the model marked with a typed tag
// (<draft title="…">, <reply title="…">, <summary>, <note kind="…">).
struct ResponseBlock {
    enum class Kind { Text, Draft, Reply, Summary, Note };
    enum class NoteKind { Info, Warning, Tip };

    Kind kind = Kind::Text;
    QString content;  // text blocks: the text as it stood; typed blocks: the text between the tags
    std::optional<QString> title;  // drafts and replies
    NoteKind noteKind = NoteKind::Info;  // notes

    static ResponseBlock text(const QString &text);
    static ResponseBlock draft(const std::optional<QString> &title, const QString &content);
    static ResponseBlock reply(const std::optional<QString> &title, const QString &content);
    static ResponseBlock summary(const QString &content);
    static ResponseBlock note(NoteKind kind, const QString &content);

    // Fields that do not belong to the case take no part.
    friend bool operator==(const ResponseBlock &a, const ResponseBlock &b);
};

QString noteKindRawValue(ResponseBlock::NoteKind kind);
// Exact, case-sensitive match of "info", "warning" or "tip".
std::optional<ResponseBlock::NoteKind> noteKindFromRawValue(const QString &raw);

struct OpeningTag {
    QString name;
    qsizetype start = 0;  // the "<"
    qsizetype nameEnd = 0;  // just after the name
};

// Cuts an answer into blocks in the order of the text. Never fails; tags inside fenced code or an
// inline code span are text. An opening tag that never gets its ">" is text too, so no stored text disappears.
QList<ResponseBlock> parseBlocks(const QString &answer);

// The earliest "<draft", "<reply", "<summary" or "<note" at or after `from` outside code.
std::optional<OpeningTag> findNextOpeningTag(const QString &text, qsizetype from);
// The trimmed value of name="…" in an opening tag, or nothing when missing or blank.
std::optional<QString> tagAttribute(const QString &name, const QString &openingTag);
ResponseBlock makeResponseBlock(const QString &tag, const QString &openingTag, const QString &content);
