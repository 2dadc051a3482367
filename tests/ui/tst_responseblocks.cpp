/*
 * Checks how parseBlocks() splits an assistant's answer into text, draft, reply, summary and note
 * blocks. Each data row pairs an answer with its blocks; parse() compares them first as text from
 * describe() and then by value. The rows cover the attributes, broken or nested tags, and code,
 * where tags must stay as they are written. The search for an opening tag and the raw values of
 * note kinds are also tested directly, because they are stricter or simpler than the parser as a
 * whole.
 */
#include "responseblock.h"

#include <QtTest>

using Blocks = QList<ResponseBlock>;
using NoteKind = ResponseBlock::NoteKind;

namespace {

// Writes one line per block for a readable failure message. It shows a title only for drafts and
// replies and a note kind only for notes, so a stray value on another kind would show up just in
// the comparison by value.
QString describe(const Blocks &blocks)
{
    // Indexed by the number of the enumerator, so the order must match ResponseBlock::Kind, and a
    // new kind needs a name here.
    static const char *kinds[] = {"text", "draft", "reply", "summary", "note"};
    QStringList out;
    for (const ResponseBlock &b : blocks) {
        QString line = QLatin1String(kinds[int(b.kind)]);
        // A missing title reads "untitled" and an empty one "title=[]", since the parser has to
        // turn the second into the first.
        if (b.kind == ResponseBlock::Kind::Draft || b.kind == ResponseBlock::Kind::Reply)
            line += b.title ? QStringLiteral(" title=[%1]").arg(*b.title) : QStringLiteral(" untitled");
        if (b.kind == ResponseBlock::Kind::Note)
            line += QLatin1Char(' ') + noteKindRawValue(b.noteKind);
        out << line + QStringLiteral(" [") + b.content + QLatin1Char(']');
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

class TestResponseBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Blocks>("expected");
        const auto text = ResponseBlock::text;
        const auto summary = ResponseBlock::summary;
        const auto note = ResponseBlock::note;
        const auto draft = ResponseBlock::draft;
        const auto reply = ResponseBlock::reply;
        // Typed, so that draft() and reply() can be given a missing title by name.
        const std::optional<QString> none;

        QTest::newRow("empty") << QString() << Blocks{};
        QTest::newRow("no tags") << "Just **text**\n" << Blocks{text("Just **text**\n")};
        // White space alone still makes a text block; only an empty answer gives none.
        QTest::newRow("only white space") << " \n\n " << Blocks{text(" \n\n ")};
        // The line breaks next to the tags are kept, inside the block as well as after it.
        QTest::newRow("text summary text") << "Intro\n<summary>\nShort\n</summary>\n\nRest"
                                           << Blocks{text("Intro\n"), summary("\nShort\n"), text("\n\nRest")};
        QTest::newRow("summary then note")
            << "<summary>A</summary><note kind=\"tip\">B</note>" << Blocks{summary("A"), note(NoteKind::Tip, "B")};
        QTest::newRow("two line breaks between blocks")
            << "<summary>A</summary>\n\n<note>B</note>"
            << Blocks{summary("A"), text("\n\n"), note(NoteKind::Info, "B")};
        // Only the title is trimmed. If nothing is left of it, as in the rows below, the block has
        // no title.
        QTest::newRow("title trimmed") << "<draft title=\"  Hello\n \">x</draft>"
                                       << Blocks{draft(QStringLiteral("Hello"), "x")};
        QTest::newRow("empty title") << "<draft title=\"\">x</draft>" << Blocks{draft(none, "x")};
        QTest::newRow("blank title") << "<reply title=\" \n \">x</reply>" << Blocks{reply(none, "x")};
        QTest::newRow("single-quoted title") << "<draft title='x'>y</draft>" << Blocks{draft(none, "y")};
        QTest::newRow("spaces around equals") << "<draft title = \"x\">y</draft>" << Blocks{draft(none, "y")};
        // The attribute is found by its ending: title="a" inside subtitle="a" comes first, so the
        // title is "a" and not "b".
        QTest::newRow("attribute name ending in title comes first")
            << "<draft subtitle=\"a\" title=\"b\">y</draft>" << Blocks{draft(QStringLiteral("a"), "y")};
        QTest::newRow("reply keeps its line breaks")
            << "<reply title=\"Re\">\nHi\n</reply>" << Blocks{reply(QStringLiteral("Re"), "\nHi\n")};
        // The parser accepts any letter case here, although noteKindFromRawValue() knows only
        // small letters.
        QTest::newRow("kind in capitals") << "<note kind=\"WARNING\">w</note>" << Blocks{note(NoteKind::Warning, "w")};
        QTest::newRow("kind in mixed case") << "<note kind=\"Tip\">t</note>" << Blocks{note(NoteKind::Tip, "t")};
        QTest::newRow("unknown kind") << "<note kind=\"danger\">d</note>" << Blocks{note(NoteKind::Info, "d")};
        QTest::newRow("no kind") << "<note>n</note>" << Blocks{note(NoteKind::Info, "n")};
        QTest::newRow("capitalised tags are text") << "<Summary>x</Summary>" << Blocks{text("<Summary>x</Summary>")};
        QTest::newRow("space after the less-than sign")
            << "< summary>x</summary>" << Blocks{text("< summary>x</summary>")};
        // The name is matched by its beginning, so "drafts" opens a draft, which the ordinary
        // closing tag then ends.
        QTest::newRow("name with letters appended") << "<drafts>x</draft>" << Blocks{draft(none, "x")};
        // An opening tag that never gets its ">" stays text: the rest of the answer is not lost.
        QTest::newRow("unterminated opening tag")
            << "Hello <draft title=\"x\"" << Blocks{text("Hello <draft title=\"x\"")};
        // This begins like a note, but without a ">" it is no tag, and the sentence is kept whole.
        QTest::newRow("unterminated tag at the start") << "<notes on the plan" << Blocks{text("<notes on the plan")};
        // A block that is still open at the end takes all that remains, so an answer cut short
        // loses nothing.
        QTest::newRow("answer ends inside a reply")
            << "A<reply>rest\nof it" << Blocks{text("A"), reply(none, "rest\nof it")};
        QTest::newRow("note inside a draft")
            << "<draft><note kind=\"tip\">n</note></draft>" << Blocks{draft(none, "<note kind=\"tip\">n</note>")};
        // Tags inside a block are not counted. The first closing tag ends the draft, which leaves
        // the inner opening tag in its content and the second closing tag in the text.
        QTest::newRow("second draft opening inside a draft")
            << "<draft>a<draft>b</draft>c</draft>" << Blocks{draft(none, "a<draft>b"), text("c</draft>")};
        // The closing tag must match exactly. This one does not, so the summary runs to the end
        // and includes it.
        QTest::newRow("closing tag with a space") << "<summary>x</summary >" << Blocks{summary("x</summary >")};
        QTest::newRow("closing tag without opening") << "a</draft>b" << Blocks{text("a</draft>b")};
        QTest::newRow("tags inside fenced code")
            << "Use:\n```html\n<details><summary>Hi</summary></details>\n```\n"
            << Blocks{text("Use:\n```html\n<details><summary>Hi</summary></details>\n```\n")};
        QTest::newRow("tag after a tilde fence") << "~~~\n<note>\n~~~\n<note kind=\"tip\">real</note>"
                                                 << Blocks{text("~~~\n<note>\n~~~\n"), note(NoteKind::Tip, "real")};
        // The code rule holds inside a block too: the closing tag between the fences is content,
        // and the one after them ends the draft.
        QTest::newRow("closing tag inside code inside a draft")
            << "<draft>\n```\n</draft>\n```\n</draft>after"
            << Blocks{draft(none, "\n```\n</draft>\n```\n"), text("after")};
        QTest::newRow("unclosed fence hides later tags")
            << "```\n<summary>x</summary>" << Blocks{text("```\n<summary>x</summary>")};
        QTest::newRow("fence with CR LF line breaks")
            << "```\r\n<summary>x</summary>\r\n```\r\n<summary>y</summary>"
            << Blocks{text("```\r\n<summary>x</summary>\r\n```\r\n"), summary("y")};
        // A line that opens with three back quotes but has more of them later is inline code. As a
        // fence it would hide the summary.
        QTest::newRow("inline back quotes are not a fence")
            << "```a``` <summary>s</summary>" << Blocks{text("```a``` "), summary("s")};
        QTest::newRow("tag inside an inline code span")
            << "Use a `<summary>` child.\n<note>n</note>"
            << Blocks{text("Use a `<summary>` child.\n"), note(NoteKind::Info, "n")};
        QTest::newRow("closing tag inside a code span inside a block")
            << "<draft>Write `</draft>` last</draft>" << Blocks{draft(none, "Write `</draft>` last")};
        // A span closes only at a run of back quotes as long as the one that opened it, so the
        // single ones around the tag do not end it.
        QTest::newRow("code span of two back quotes")
            << "``a `<draft>` b`` <summary>s</summary>" << Blocks{text("``a `<draft>` b`` "), summary("s")};
        // With the back quotes escaped, the tag between them is a real one. The backslashes stay
        // in the text.
        QTest::newRow("escaped back quotes open no span")
            << "\\`<summary>s</summary>\\`" << Blocks{text("\\`"), summary("s"), text("\\`")};
        QTest::newRow("unclosed back quote is literal")
            << "a ` <summary>s</summary>" << Blocks{text("a ` "), summary("s")};
        // The blank line ends the paragraph, so the back quote after the summary cannot pair with
        // the one before b, and the tag counts.
        QTest::newRow("a code span ends with its paragraph")
            << "a `b\n\n<summary>s</summary> `" << Blocks{text("a `b\n\n"), summary("s"), text(" `")};
    }

    void parse()
    {
        QFETCH(QString, answer);
        QFETCH(Blocks, expected);
        const Blocks actual = parseBlocks(answer);
        QCOMPARE(describe(actual), describe(expected));
        QVERIFY(actual == expected);
    }

    void findNextOpeningTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        // The position decides and not the order of the names: the note's "<" is at 2, before the
        // draft at 9.
        QTest::newRow("earliest wins") << "x <note> <draft>" << 0 << "note" << 2;
        QTest::newRow("from a position") << "<note> <draft>" << 1 << "draft" << 7;
        // A capital, a space after the "<" and another capital each rule a tag out. The start of
        // -1 stands for no result.
        QTest::newRow("none") << "<Note> < draft <Summary" << 0 << QString() << -1;
    }

    void findNextOpeningTag()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(QString, name);
        QFETCH(int, start);
        // The leading colons are needed, because this test has the same name and would hide the
        // function it tests.
        const std::optional<OpeningTag> tag = ::findNextOpeningTag(text, from);
        QCOMPARE(tag.has_value(), start >= 0);
        if (tag) {
            QCOMPARE(tag->name, name);
            QCOMPARE(tag->start, qsizetype(start));
            // One past the last letter of the name. For the note at 2 that is 2 + 1 + 4 = 7, where
            // its ">" stands.
            QCOMPARE(tag->nameEnd, qsizetype(start + 1 + name.size()));
        }
    }

    void noteKindRawValues()
    {
        QCOMPARE(noteKindFromRawValue("warning"), std::optional(NoteKind::Warning));
        // Exact here, so the tolerance for capitals belongs to the parser and not to this
        // function.
        QCOMPARE(noteKindFromRawValue("Warning"), std::nullopt);
        // Each kind must survive the way to its raw value and back.
        for (NoteKind kind : {NoteKind::Info, NoteKind::Warning, NoteKind::Tip})
            QCOMPARE(noteKindFromRawValue(noteKindRawValue(kind)), std::optional(kind));
    }
};

QTEST_APPLESS_MAIN(TestResponseBlocks)
#include "tst_responseblocks.moc"
