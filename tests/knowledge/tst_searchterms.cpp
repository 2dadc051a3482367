/*
 * Checks that a search query and the indexed text are reduced to the same terms, so that a query
 * finds what the index holds. Some tests go through a real index: they write one note to a folder,
 * index it into a database in a temporary directory and search it. The others call the static
 * steps of SearchIndex directly: splitting and folding into tokens, cutting endings, choosing
 * query terms, and matching a term against a set of tokens. Each test builds its own data, so the
 * tests share no state and need no order.
 */
#include "notesfolder.h"
#include "searchindex.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Indexes `text` as the only note of a fresh index and asks it `query`.
bool finds(const QString &text, const QString &query)
{
    NotesFolder notes;
    notes.write(QStringLiteral("note.md"), text.toUtf8());
    // Declared before the index, so the index is destroyed first and the directory is removed only
    // after that.
    QTemporaryDir data;
    SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
    const SearchIndex::Source source{QStringLiteral("S"), QStringLiteral("Notes"), notes.root()};
    // A row that expects no hit would pass on an empty index, so a failed indexing has to stop the
    // run. QVERIFY and QCOMPARE can't be used here, because they return without a value on
    // failure.
    if (index.index(source).reindexed != 1)
        qFatal("the note was not indexed");
    return !index.search(query, {source}, 8, 2).isEmpty();
}

// UTF-8 literals as a list.
QStringList texts(std::initializer_list<const char *> literals)
{
    QStringList list;
    for (const char *literal : literals)
        list.append(QString::fromUtf8(literal));
    return list;
}

}  // namespace

// Qt Test runs the private slots as tests. It calls a slot's _data partner first, then the slot
// once per row, where QFETCH reads each column by name and type; both must match the addColumn
// call.
class TestSearchTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A query folded otherwise than the engine folded the text asks for a form the index does not
    // hold. Full case folding ("ß" to "ss"), compatibility mapping (ligatures, full width) or
    // stripping every mark (Cyrillic "ё") would each lose the rows below.
    void queriesFindWhatTheIndexHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        const auto row = [](const char *name, const char *text, const char *query, bool found) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(query) << found;
        };
        row("umlaut folded", "Die Übersicht der Kosten", "UBERSICHT", true);
        row("umlaut kept in the query", "Die Übersicht der Kosten", "übersicht", true);
        row("spelt-out umlaut is another word", "Die Übersicht der Kosten", "Uebersicht", false);
        // The text has combining accents, the query precomposed letters. The literal is broken
        // before the last "e" because a hex escape takes in every hex digit that follows it.
        row("decomposed accent",
            "cre\xcc\x81me bru\xcc\x82le\xcc\x81"
            "e",
            "crème brûlée", true);
        row("Vietnamese without its marks", "Tiếng Việt rất hay", "tieng viet", true);
        row("sharp s stays", "Die Straße ist lang", "STRAßE", true);
        row("sharp s is not ss", "Die Straße ist lang", "strasse", false);
        row("ligature stays", "ﬁnance report", "ﬁnance", true);
        row("full width stays", "Code ＡＢＣ１２３ here", "ＡＢＣ１２３", true);
        row("Cyrillic case", "Новогодняя Ёлка стоит", "ёлка", true);
        row("Cyrillic diaeresis kept", "Новогодняя Ёлка стоит", "елка", false);
        // The query ends in σ, the plain lower case of Σ, not in the word-final form ς.
        row("Greek capitals", "Η ΟΔΟΣ ΣΟΦΙΑΣ", "σοφιασ", true);
        // The query is only the start of the word in the text, so this row relies on prefix
        // matching.
        row("Greek prefix", "Οι φιλόσοφοι συζητούν", "φιλόσοφ", true);
        row("Turkish dotted capital", "İstanbul gezisi", "istanbul", true);
        row("Arabic", "هذا كتاب جديد", "كتاب", true);
        row("Hebrew", "זה ספר חדש", "ספר", true);
        row("Korean", "한국어 문장 예시", "문장", true);
        row("Chinese run is one token", "会议记录日本語", "会议记录日本語", true);
        // The hyphen splits the number, which makes 117 a token of its own.
        row("digits", "Invoice 2024-117 paid", "117", true);
    }
    void queriesFindWhatTheIndexHolds()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(finds(text, query), found);
    }

    // Every term taken from a text finds that text, whatever its script.
    void termsOfATextFindIt()
    {
        const QString text
            = QString::fromUtf8("Résumé of the Müller meeting. Протокол встречи. Συνάντηση ομάδας. 東京の会議. "
                                "Ｆｕｌｌ width ﬂoor, Straße, naïve café, x² ½, İzmir, cre\xcc\x81me, שלום, مرحبا");
        NotesFolder notes;
        notes.write(QStringLiteral("note.md"), text.toUtf8());
        QTemporaryDir data;
        SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
        const SearchIndex::Source source{QStringLiteral("S"), QStringLiteral("Notes"), notes.root()};
        QCOMPARE(index.index(source).reindexed, 1);
        const QStringList terms = SearchIndex::extractTerms(text);
        // Without a minimum, a short or empty term list would let the loop below pass having
        // checked little or nothing.
        QVERIFY(terms.size() > 15);
        for (const QString &term : terms)
            QVERIFY2(!index.search(term, {source}, 8, 2).isEmpty(), qPrintable(term));
    }

    void tokenize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        const auto row = [](const char *text, std::initializer_list<const char *> tokens) {
            QTest::newRow(text) << QString::fromUtf8(text) << texts(tokens);
        };
        row("Über-Sicht, 2024!", {"uber", "sicht", "2024"});
        // Underscore, full stop and hyphen all separate tokens.
        row("snake_case.file-name", {"snake", "case", "file", "name"});
        row("a  b\tc\n", {"a", "b", "c"});
        row("ΣΟΦΙΑ", {"σοφια"});
        row("", {});
    }
    void tokenize()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(SearchIndex::tokenize(text), tokens);
    }

    // An ending is cut only if at least four characters remain: "meetings" may lose "ings" and
    // leave "meet". If a longer ending would leave too little, a shorter one can still apply, as
    // "s" does in "rings".
    void stem_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("stem");
        const auto row = [](const char *term, const char *stem) {
            QTest::newRow(term) << QString::fromUtf8(term) << QString::fromUtf8(stem);
        };
        row("rings", "ring");  // "ings" would leave one character
        row("running", "runn");
        row("meetings", "meet");
        row("notes", "note");  // "es" would leave three
        row("bed", "bed");
        // A term with digits keeps its ending, although four characters would remain without the
        // "s".
        row("2024s", "2024s");
        row("ubungen", "ubung");  // "ungen" would leave two
        row("mieten", "miet");
        row("quickly", "quick");
        row("ideal", "ideal");  // "al" would leave three
        // The accent is a separate code point but counts as part of its letter, so the length must
        // be measured in characters.
        row("ide\xcc\x81"
            "al",
            "ide\xcc\x81"
            "al");  // "al" would leave three characters (four code points)
    }
    void stem()
    {
        QFETCH(QString, term);
        QFETCH(QString, stem);
        QCOMPARE(SearchIndex::stem(term), stem);
    }

    void extractTerms_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("terms");
        const auto row = [](const char *query, std::initializer_list<const char *> terms) {
            QTest::newRow(query) << QString::fromUtf8(query) << texts(terms);
        };
        row("the notes", {"the", "note"});  // only stop words: they are kept
        row("a b 7", {"7"});  // one-letter words go, a lone digit stays
        // Both words stem to "meet", and duplicates are dropped after stemming, so the term comes
        // out once.
        row("Meetings meeting", {"meet"});
        row("Übersicht", {"ubersicht"});
        row("Was steht in meinen Notizen über die Miete?", {"miet"});
        // Terms keep the order of the query; "rewrite" loses "e" and "decision" loses "ion".
        row("login rewrite decision", {"login", "rewrit", "decis"});
        row("Miete Kaution miete", {"miet", "kaut"});
        row("?!", {});
    }
    void extractTerms()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, terms);
        QCOMPARE(SearchIndex::extractTerms(query), terms);
    }

    void stopWordsAreFolded()
    {
        const QStringList words = SearchIndex::extractTerms(QStringLiteral("für über mussen konnen"));
        QCOMPARE(words,
                 QStringList({QStringLiteral("fur"), QStringLiteral("uber"), QStringLiteral("muss"),
                              QStringLiteral("konn")}));  // all stop words: kept, and stemmed
        // The check above can't tell a stop word from an ordinary one, as both would be kept. Here
        // "Miete" is present, so "für" goes only if its folded form is recognised as a stop word.
        QVERIFY(SearchIndex::extractTerms(QStringLiteral("für Miete")) == QStringList{QStringLiteral("miet")});
    }

    void covers_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("covered");
        QTest::newRow("short term, exact token") << QStringLiteral("api") << true;
        // "rat" begins "rating", but three letters are too few for a prefix match; "meet" below,
        // with four, is enough.
        QTest::newRow("short term, only a prefix") << QStringLiteral("rat") << false;
        QTest::newRow("long term, prefix") << QStringLiteral("meet") << true;
        // "eting" occurs inside "meetings" but not at its start.
        QTest::newRow("long term, no token starts with it") << QStringLiteral("eting") << false;
        QTest::newRow("digit") << QStringLiteral("7") << true;
    }
    void covers()
    {
        QFETCH(QString, term);
        QFETCH(bool, covered);
        // The tokens are whole words while query terms are stems, which is why "meet" has to cover
        // "meetings".
        const QSet<QString> tokens{QStringLiteral("api"), QStringLiteral("rating"), QStringLiteral("meetings"),
                                   QStringLiteral("7")};
        QCOMPARE(SearchIndex::covers(term, tokens), covered);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSearchTerms)
#include "tst_searchterms.moc"
