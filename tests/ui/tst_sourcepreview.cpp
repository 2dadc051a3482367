/*
 * Drives a real chat screen with citations and checks what the user gets: pills under an answer, a
 * preview of the cited file as text rows or PDF pages, and buttons that hand the file to the
 * desktop. The tests share two folders on disk and one recording launcher, filled or installed
 * once at the start, with the launcher emptied after each test. A test builds its own ChatScreen,
 * registers a knowledge base under baseId, then sets an active thread or a preview citation on the
 * engine. The screen catches up in its own time, so whatever depends on loading, scrolling or
 * fading is polled before the plain comparisons run.
 */
#include "chatscreen.h"
#include "chatthread.h"
#include "citationvalue.h"
#include "desktoplauncher.h"
#include "notesfolder.h"

#include <QQuickItem>
#include <QtTest>

namespace {

// The link between a citation and the notes: cite() uses it as the source, and the tests register
// their folder under the same id. A citation with a different source counts as outside the notes.
const QString baseId = QStringLiteral("11111111-1111-1111-1111-111111111111");

// Records what the preview hands the desktop, and says whether Obsidian is installed.
struct RecordingLauncher : DesktopLauncher {
    // Only recorded, never launched, so a test can compare the exact list of requests in order.
    QList<QUrl> opened;
    QStringList shown;
    // Off unless a test turns it on; cleanup() turns it off again.
    bool obsidian = false;

    void openUrl(const QUrl &url) override
    {
        opened.append(url);
    }
    void showInFolder(const QString &path) override
    {
        shown.append(path);
    }
    bool handlesScheme(const QString &scheme) const override
    {
        return obsidian && scheme == QStringLiteral("obsidian");
    }
};

Citation cite(const QString &path, std::optional<qint64> line, bool verified = true, const QString &source = baseId)
{
    return {source, path, line, verified};
}

// Each line ends in a newline, and the preview shows the empty rest after the last one as a row
// too: numbered(200) gives 201 rows.
QByteArray numbered(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "Line number " + QByteArray::number(i) + " of the plan\n";
    return bytes;
}

// Keeps the order in which findItems meets the items. The pills test indexes into that order and
// expects it to match the order of the citations.
QList<QQuickItem *> items(QQuickItem *from, const char *name)
{
    QList<QQuickItem *> found;
    findItems(from, QLatin1String(name), found);
    return found;
}

}  // namespace

// The sources under an answer and the preview of a cited file, in the chat screen.
class TestSourcePreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
        // Installed before any screen exists, so no click in these tests reaches the real desktop.
        DesktopLauncher::setInstance(&m_launcher);
        m_notes.write(QStringLiteral("projects/plan.md"), numbered(200));
        m_notes.write(QStringLiteral("run.md"), "# Run\n");
        // The execute bit is what makes this file a program despite its .md name. setPermissions
        // replaces the whole set, so read and write have to be listed again.
        QFile::setPermissions(m_notes.path(QStringLiteral("run.md")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Lives in a second folder, outside the notes. The link below has a harmless name inside
        // the notes and leads here only once it is resolved.
        m_outside.write(QStringLiteral(".ssh/id_rsa"), "-----BEGIN KEY-----\n");
        m_notes.link(QStringLiteral("escape.md"), m_outside.path(QStringLiteral(".ssh/id_rsa")));
        // Twelve one-line pages: the last has index 11, and a citation of page 40 lies past the
        // end.
        QList<QStringList> pages;
        for (int i = 1; i <= 12; ++i)
            pages.append({QStringLiteral("Page %1").arg(i)});
        m_notes.writePdf(QStringLiteral("report.pdf"), pages);
    }

    // Qt Test runs this after every test function and every data row, so the launcher checks can
    // compare whole lists instead of looking for additions.
    void cleanup()
    {
        m_launcher.opened.clear();
        m_launcher.shown.clear();
        m_launcher.obsidian = false;
    }

    // The three citations cover three states: verified, in the notes but unverified, and from a
    // source that is not in the notes.
    void thePillsShowTheVerdict()
    {
        ChatScreen screen;
        Grounding grounding;
        grounding.citations = {cite(QStringLiteral("projects/plan.md"), 12),
                               cite(QStringLiteral("journal/notes.md"), std::nullopt, false),
                               cite(QStringLiteral("elsewhere.md"), 3, false, QString())};
        grounding.unverifiedQuotes = {QStringLiteral("the budget doubles in spring, and the team grows by two "
                                                     "people who start in the new office near the river")};
        grounding.notFound = true;
        showAnswer(screen, grounding);
        QVERIFY(screen.ready());
        QTRY_VERIFY(screen.item("groundingView"));

        QQuickItem *view = screen.item("groundingView");
        const QList<QQuickItem *> pills = items(view, "citationPill");
        QCOMPARE(pills.size(), 3);
        QStringList labels, tips;
        for (QQuickItem *pill : pills) {
            labels << pill->property("citation").value<CitationValue>().label();
            tips << pill->property("citation").value<CitationValue>().toolTip();
        }
        // The label drops the folder and adds the line only when one is cited: projects/plan.md at
        // 12 becomes plan.md:12.
        QCOMPARE(labels, (QStringList{"plan.md:12", "notes.md", "elsewhere.md:3"}));
        // The third citation is unverified as well, yet its tooltip speaks only of the file not
        // being in the notes: that state wins over the missing verification. The unverified one
        // still offers to open its file.
        QCOMPARE(tips,
                 (QStringList{"Open projects/plan.md",
                              "Velnora did not see this place in your notes while answering. Open journal/notes.md",
                              "This file is not in your notes."}));

        // Header, pills, the quote, the verdict: top to bottom.
        QQuickItem *quote = screen.item("quoteNote");
        QQuickItem *notFound = screen.item("notFoundNote");
        QVERIFY(quote && notFound && notFound->isVisible());
        QVERIFY(quote->property("text").toString().startsWith(
            QStringLiteral("Not found word for word in your notes: “the budget")));
        QVERIFY(quote->property("text").toString().endsWith(QStringLiteral("river”")));
        QCOMPARE(notFound->property("text").toString(), QStringLiteral("No place in your notes backs this answer."));
        const QQuickItem *flow = screen.item("citationPills");
        // The items can have different parents, so their positions are compared in scene
        // coordinates. Each lower item must start at or after the bottom edge of the one above it.
        QVERIFY(flow->mapToScene({}).y() > view->mapToScene({}).y());
        QVERIFY(quote->mapToScene({}).y() >= flow->mapToScene({}).y() + flow->height());
        QVERIFY(notFound->mapToScene({}).y() >= quote->mapToScene({}).y() + quote->height());
        // The long quote wraps; nothing is cut.
        QVERIFY(quote->height() > 20);
        screen.shoot(QStringLiteral("source-pills"));

        // A file outside the notes opens nothing; a file in them opens its preview.
        clickItem(screen, pills.at(2));
        // Something that must not happen cannot be polled for; the fixed wait gives a wrongly
        // opened preview time to appear.
        QTest::qWait(100);
        QVERIFY(!screen.engine.viewModel->previewCitation());
        clickItem(screen, pills.at(0));
        QTRY_COMPARE(screen.engine.viewModel->previewCitation(), std::optional(grounding.citations.at(0)));
        QTRY_VERIFY(screen.item("sourcePreview"));
    }

    // With a default Grounding the view is still created, so the test waits for it and then checks
    // that it takes no height.
    void anEmptyVerdictShowsNothing()
    {
        ChatScreen screen;
        Grounding grounding;
        showAnswer(screen, grounding);
        QVERIFY(screen.ready());
        QTRY_VERIFY(screen.item("groundingView"));
        QCOMPARE(screen.item("groundingView")->height(), 0.0);
    }

    void theCitedRowIsCentred()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        const QQuickItem *lines = openPreview(screen, cite(QStringLiteral("projects/plan.md"), 120));
        QVERIFY(lines);
        // 200 lines plus the empty row after the last newline.
        QTRY_COMPARE(lines->property("count").toInt(), 201);
        QCOMPARE(screen.evaluate("previewTitle", "text").toString(), QStringLiteral("plan.md:120"));
        // Centred once the rows exist.
        QTRY_VERIFY(centreRow(lines) == 119);
        QQuickItem *preview = screen.item("sourcePreview");
        // Scrolling and highlighting are separate results, so the highlighted row is checked on
        // the preview object as well as by position in the list.
        QCOMPARE(preview->property("preview").value<QObject *>()->property("highlightedRow").toInt(), 119);
        QVERIFY(screen.item("openButton")->isVisible());
        QVERIFY(screen.item("showInFolderButton")->isVisible());
        QVERIFY(!screen.item("obsidianButton")->isVisible());
        // The slot fades in; a picture taken earlier would catch it half transparent.
        QTRY_COMPARE(screen.item("previewSlot")->opacity(), 1.0);
        screen.shoot(QStringLiteral("source-preview-lines"));

        screen.click("openButton");
        // The expected path is canonical too, because a notes folder reached through a symbolic
        // link would otherwise differ in spelling from the path that was opened.
        QCOMPARE(m_launcher.opened,
                 QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_notes.path("projects/plan.md")).canonicalFilePath())});
        screen.click("showInFolderButton");
        QCOMPARE(m_launcher.shown, QStringList{QFileInfo(m_notes.path("projects/plan.md")).canonicalFilePath()});

        // Escape closes the preview, and the panel stays.
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QTRY_VERIFY(!screen.engine.viewModel->previewCitation());
        QTRY_VERIFY(!screen.item("sourcePreview"));
        // Closing the preview gives the keyboard back to the message editor, so typing can go on
        // without a click.
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
    }

    void withoutALineTheListStartsAtTheTop_data()
    {
        QTest::addColumn<std::optional<qint64>>("line");
        QTest::addColumn<int>("highlighted");
        QTest::newRow("no line") << std::optional<qint64>() << -1;
        QTest::newRow("line 1") << std::optional<qint64>(1) << 0;
        QTest::newRow("past the end") << std::optional<qint64>(900) << -1;
    }

    void withoutALineTheListStartsAtTheTop()
    {
        QFETCH(std::optional<qint64>, line);
        QFETCH(int, highlighted);
        ChatScreen screen;
        QVERIFY(screen.ready());
        const QQuickItem *lines = openPreview(screen, cite(QStringLiteral("projects/plan.md"), line));
        QTRY_COMPARE(lines->property("count").toInt(), 201);
        // The list already starts at the top, so polling would pass at once. The wait lets a late,
        // unwanted scroll happen before the position is checked.
        QTest::qWait(100);
        // A list with a top margin rests at a negative contentY: with a margin of 8, the top is
        // -8, not 0.
        QCOMPARE(lines->property("contentY").toReal(), -lines->property("topMargin").toReal());
        QObject *preview = screen.item("sourcePreview")->property("preview").value<QObject *>();
        QCOMPARE(preview->property("highlightedRow").toInt(), highlighted);
    }

    // The folder column says whether the button that shows the file in its folder is offered; it
    // is false in all three rows.
    void aPathOutOfTheNotesOpensNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("folder");
        const QString refused = QStringLiteral("This path leads outside your notes, so Velnora does not open it.");
        // This path leaves the notes by its spelling, the next one only through the link made in
        // initTestCase. Both must give the same message.
        QTest::newRow("climbing out") << "../../.ssh/id_rsa" << refused << false;
        QTest::newRow("a link out") << "escape.md" << refused << false;
        // Stays inside the notes but names a file that initTestCase does not write, so the message
        // is about absence rather than refusal.
        QTest::newRow("deleted") << "projects/gone.md"
                                 << "This file is no longer there." << false;
    }

    void aPathOutOfTheNotesOpensNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(bool, folder);
        ChatScreen screen;
        QVERIFY(screen.ready());
        openPreview(screen, cite(path, 2), false);
        QTRY_VERIFY(screen.item("previewMessage") && screen.item("previewMessage")->isVisible());
        QCOMPARE(screen.evaluate("previewMessage", "text").toString(), message);
        // The list is expected to exist and be hidden, not to be missing.
        QVERIFY(!screen.item("previewLines")->isVisible());
        QVERIFY(!screen.item("openButton")->isVisible());
        QCOMPARE(screen.item("showInFolderButton")->isVisible(), folder);
        QVERIFY(screen.item("closePreviewButton")->isVisible());
        screen.click("closePreviewButton");
        QTRY_VERIFY(!screen.engine.viewModel->previewCitation());
    }

    // Opening an executable file must not run it, so the folder goes to openUrl instead. run.md
    // lies directly in the notes, which makes that folder the root.
    void openOnAProgramShowsItsFolder()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        openPreview(screen, cite(QStringLiteral("run.md"), std::nullopt));
        QTRY_VERIFY(screen.item("openButton")->isVisible());
        screen.click("openButton");
        QCOMPARE(m_launcher.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_notes.root()).canonicalFilePath())});
    }

    void obsidianOnlyForAVaultWithTheAppInstalled()
    {
        // A vault of its own, recognised by the .obsidian folder, so the shared notes stay a plain
        // folder for the other tests.
        NotesFolder vault;
        QVERIFY(QDir().mkpath(vault.path(QStringLiteral(".obsidian"))));
        vault.write(QStringLiteral("daily/today.md"), "# Today\n");
        for (const bool installed : {false, true}) {
            m_launcher.obsidian = installed;
            ChatScreen screen;
            QVERIFY(screen.ready());
            // Borrows a complete base from the shared notes and swaps only the root. The id must
            // remain baseId, since cite() refers to it.
            KnowledgeBase base = m_notes.base(QUuid(baseId));
            base.rootURL = vault.root();
            screen.engine.knowledge.setBases({base});
            screen.engine.viewModel->setPreviewCitation(cite(QStringLiteral("daily/today.md"), 1));
            // Two rows are the heading and the empty one after its newline. Waiting for them means
            // the file is loaded before the button is judged.
            QTRY_VERIFY(screen.item("previewLines") && screen.item("previewLines")->property("count").toInt() == 2);
            QTRY_COMPARE(screen.item("obsidianButton")->isVisible(), installed);
            if (installed) {
                screen.click("obsidianButton");
                // cleanup() does not run between the two passes, so a count of 1 also shows that
                // the pass without the app opened nothing.
                QCOMPARE(m_launcher.opened.size(), 1);
                // Only the beginning is compared, because the rest depends on where the vault was
                // created; the slash shows that the path is absolute.
                QVERIFY(m_launcher.opened.at(0).toString().startsWith(QStringLiteral("obsidian://open?path=/")));
            }
        }
    }

    // For a PDF the citation's line is a page number, and the page column is its index from 0.
    // Page 40 of 12 ends on the last page, index 11, while the title keeps the cited 40. A text
    // file cited past its end stays at the top instead.
    void aPdfOpensAtTheCitedPage_data()
    {
        QTest::addColumn<std::optional<qint64>>("line");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("page 3") << std::optional<qint64>(3) << 2 << "report.pdf, page 3";
        QTest::newRow("no page") << std::optional<qint64>() << 0 << "report.pdf";
        QTest::newRow("past the end") << std::optional<qint64>(40) << 11 << "report.pdf, page 40";
    }

    void aPdfOpensAtTheCitedPage()
    {
        QFETCH(std::optional<qint64>, line);
        QFETCH(int, page);
        QFETCH(QString, title);
        ChatScreen screen;
        QVERIFY(screen.ready());
        openPreview(screen, cite(QStringLiteral("report.pdf"), line), false);
        QTRY_VERIFY(screen.item("previewPages") && screen.item("previewPages")->isVisible());
        QQuickItem *pages = screen.item("previewPages");
        QTRY_COMPARE(pages->property("count").toInt(), 12);
        QCOMPARE(screen.evaluate("previewTitle", "text").toString(), title);
        QTRY_COMPARE(topPage(pages), page);
        // The page item exists before its picture does, so this waits for the rendering. The item
        // is looked up again on each attempt, since the list may replace its items.
        QTRY_VERIFY(topPageItem(pages) && topPageItem(pages)->property("rendered").toBool());
        QTRY_COMPARE(screen.item("previewSlot")->opacity(), 1.0);
        if (page == 11)
            screen.shoot(QStringLiteral("source-preview-pdf"));
    }

private:
    // Shows a question and an answer carrying the given grounding. The base is registered before
    // the thread becomes active, so the citations can be matched to it when the answer first
    // appears.
    void showAnswer(ChatScreen &screen, const Grounding &grounding)
    {
        ChatThread chat = ChatThread::make();
        chat.messages.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("What is the plan?")));
        StoredMessage answer = StoredMessage::make(StoredMessage::Role::Assistant,
                                                   QStringLiteral("The plan is in projects/plan.md:12."));
        // Has to be set before the append, which stores a copy of the message.
        answer.grounding = grounding;
        chat.messages.append(answer);
        screen.engine.knowledge.setBases({m_notes.base(QUuid(baseId))});
        screen.engine.threads.setActiveThread(chat);
    }

    // The preview of `citation`; its lines when `text`.
    QQuickItem *openPreview(ChatScreen &screen, const Citation &citation, bool text = true)
    {
        screen.engine.knowledge.setBases({m_notes.base(QUuid(baseId))});
        // Set directly on the view model, so the preview opens without an answer or a pill to
        // click.
        screen.engine.viewModel->setPreviewCitation(citation);
        // Once it has faded in far enough to be visible.
        if (!QTest::qWaitFor([&] { return screen.item("sourcePreview") && screen.item("sourcePreview")->isVisible(); }))
            return nullptr;
        // Null is also the normal result when text is false; those callers look up the message or
        // the page list themselves.
        return text ? screen.item("previewLines") : nullptr;
    }

    // The centre is mapped from the item to the scene and rounded to whole pixels, as the mouse
    // event is addressed to the window.
    void clickItem(ChatScreen &screen, QQuickItem *item)
    {
        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
    }

    // The row under the list's vertical centre.
    static int centreRow(const QQuickItem *list)
    {
        int row = -1;
        // indexAt is called by name through the meta-object, which needs a non-const object. It
        // expects content coordinates, so the scroll offset is added: contentY 2000 and height 400
        // probe y 2200. Where there is no row it gives -1.
        QMetaObject::invokeMethod(const_cast<QQuickItem *>(list), "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 20),
                                  Q_ARG(qreal, list->property("contentY").toReal() + list->height() / 2));
        return row;
    }

    // Probes slightly below the top edge, since a margin or a gap between pages on the edge itself
    // could give -1.
    static int topPage(QQuickItem *list)
    {
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 40),
                                  Q_ARG(qreal, list->property("contentY").toReal() + 20));
        return row;
    }

    // Uses the same point as topPage, so both speak of the same page; null when no item lies
    // there.
    static QQuickItem *topPageItem(QQuickItem *list)
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(qreal, 40),
                                  Q_ARG(qreal, list->property("contentY").toReal() + 20));
        return item;
    }

    // Installed by address in initTestCase, so it has to live as long as the screens that use it.
    RecordingLauncher m_launcher;
    NotesFolder m_notes;
    NotesFolder m_outside;
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestSourcePreview)
#include "tst_sourcepreview.moc"
