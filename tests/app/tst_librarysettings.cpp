/*
 * Drives the settings panel with mouse clicks and compares what its QML items show with what the
 * stores hold and what is on disk. The cases share one panel and one set of stores built in
 * initTestCase, and later ones need what earlier ones leave: Orbit alone, then Orbit, Garden and
 * Recipes, then Garden deleted. Wiki builds are paced by replies queued on the fake server, where
 * a held reply keeps a build in its first round until release(). Most checks poll, because the
 * effects of a click arrive through the event loop.
 */
#include "bundledfont.h"
#include "fakehttpserver.h"
#include "filedialogs.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "knowledgeitempicker.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "panelstores.h"
#include "quickitems.h"
#include "userdefaults.h"
#include "wikiingestservice.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

// The Knowledge and Skills pages in the real panel, over real stores in the test's own home, with
// the desktop's open dialogs answered as a person would and a local model server on loopback
// writing the wikis. Pictures of both pages are left for a person to look at.
namespace {

// One line of Ollama's streamed chat reply. The format is one JSON object per line, so the compact
// form is needed: indented JSON would spread over several lines.
QByteArray chatLine(const QJsonObject &message, bool done)
{
    QJsonObject chunk{{QStringLiteral("model"), QStringLiteral("llama3.2")},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("done"), done}};
    // Only the closing chunk of a turn carries a reason for stopping.
    if (done)
        chunk.insert(QStringLiteral("done_reason"), QStringLiteral("stop"));
    return QJsonDocument(chunk).toJson(QJsonDocument::Compact) + '\n';
}

// Without calls the tool_calls key is left out altogether, so a plain text chunk has just a role
// and its content.
QJsonObject assistant(const QString &text, const QJsonArray &calls = {})
{
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), text}};
    if (!calls.isEmpty())
        message.insert(QStringLiteral("tool_calls"), calls);
    return message;
}

// Ollama takes the arguments as a JSON object, not as a string holding encoded JSON.
QJsonObject writePage(const QString &title, const QString &content)
{
    return QJsonObject{
        {QStringLiteral("function"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("write_wiki_page")},
                     {QStringLiteral("arguments"),
                      QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("content"), content}}}}}};
}

// A model turn that writes these pages, held back after its first line until release().
FakeResponse heldPageWrites(const QJsonArray &calls)
{
    // The text line is sent with done set to false, so the client sees a turn that is still open.
    FakeResponse response = FakeResponse::stream({chatLine(assistant(QStringLiteral("Writing the pages.")), false)}, 0,
                                                 "application/x-ndjson");
    // The tool calls and the closing line are held together: no page can be written, and the turn
    // cannot end, before the release.
    response.thenHeld(chatLine(assistant(QString(), calls), false) + chatLine(assistant(QString()), true));
    return response;
}

// Queued after each heldPageWrites(): a turn with text and no tool calls, after which the build is
// expected to report that it is done.
FakeResponse finalTurn()
{
    return FakeResponse::stream(
        {chatLine(assistant(QStringLiteral("The wiki is written.")), false), chatLine(assistant(QString()), true)}, 0,
        "application/x-ndjson");
}

// Creates missing parent folders and replaces an existing file whole, which the skills case relies
// on when it edits a SKILL.md. A short write aborts the run just as a failed open does.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

// Qt Test runs the slots in the order they are declared. Moving a case, or running one alone,
// changes what it finds: aRowBuildsItsOwnWiki waits for three rows that the two cases before it
// add.
class TestLibrarySettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        registerBundledFont();
        m_defaults = &UserDefaults::standard();
        // Set before the controller is built, so that onboarding already counts as completed when
        // the panel starts.
        m_defaults->setBoolean(OnboardingViewModel::completedKey, true);
        KnowledgeStore::Environment knowledge;
        // The stores are built before the controller, so the lambda looks at m_controller when a
        // pick happens, not now. Until the controller exists the dialog gets no parent.
        knowledge.pick = [this](KnowledgeStore::Pick kind) {
            return KnowledgeItemPicker::pick(kind, m_controller ? &m_controller->panel() : nullptr);
        };
        m_stores = std::make_unique<PanelStores>(*m_defaults, std::move(knowledge));
        m_stores->labs.setEnabled(Labs::Feature::skills, true);
        // Wiki builds go to the test's own server; the model name matches the one in its replies.
        m_stores->settings.setSelectedBackend(AIBackend::ollama);
        m_stores->settings.setOllamaBaseURL(m_server.baseUrl());
        m_stores->settings.setOllamaModel(QStringLiteral("llama3.2"));
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, CommandBarServices{});
        // The root object is null if the QML failed to load, and the item lookups below start from
        // it.
        QVERIFY(m_controller->panel().rootObject());
        // Each folder gets two files, which is where the "2 files" checked for Orbit comes from.
        for (const char *name : {"Orbit", "Garden", "Recipes"}) {
            const QString folder = m_notes.filePath(QLatin1String(name));
            writeFile(folder + QStringLiteral("/README.md"), QByteArray("# ") + name + "\nNotes about " + name + ".\n");
            writeFile(folder + QStringLiteral("/todo.md"), "- write more\n");
        }
    }

    void cleanupTestCase()
    {
        // The panel goes while the stores it was built from still exist.
        m_controller.reset();
    }

    void aFolderIsAddedThroughThePageAndItsDialog()
    {
        QVERIFY(openSection("sidebar.Knowledge"));
        QTRY_VERIFY(page("KnowledgeSettingsView"));
        QCOMPARE(item("knowledgeCount")->property("text").toString(), QStringLiteral("0 knowledge bases"));
        QVERIFY(item("knowledgeEmptyState")->isVisible());
        QVERIFY(!item("knowledgeActive")->isVisible());
        QVERIFY(!item("knowledgeHowItWorks")->isVisible());

        // Adding a base also makes it active: the label reads "Active: Orbit" without a further
        // click.
        QVERIFY(addFolderByDialog("knowledgeEmptyAdd", m_notes.filePath(QStringLiteral("Orbit"))));
        QTRY_COMPARE(item("knowledgeCount")->property("text").toString(), QStringLiteral("1 knowledge base"));
        QTRY_COMPARE(item("knowledgeActive")->property("text").toString(), QStringLiteral("Active: Orbit"));
        QTRY_COMPARE(rows().size(), 1);
        QTRY_COMPARE(rowText(0, "knowledgeBaseFiles"), QStringLiteral("2 files"));
        QVERIFY(item("knowledgeHowItWorks")->isVisible());
        // Read from the index file, so the base is known to be saved and not merely shown.
        QTRY_COMPARE(listedNames(), QStringList{QStringLiteral("Orbit")});
    }

    void activatingAnotherRowMovesTheMarkAndKeepsTheOrder()
    {
        QVERIFY(openSection("sidebar.Knowledge"));
        QTRY_VERIFY(page("KnowledgeSettingsView"));
        // Waiting for the row count after each add fixes the order of the bases before the next
        // dialog opens.
        QVERIFY(addFolderByDialog("knowledgeAdd", m_notes.filePath(QStringLiteral("Garden"))));
        QTRY_COMPARE(rows().size(), 2);
        QVERIFY(addFolderByDialog("knowledgeAdd", m_notes.filePath(QStringLiteral("Recipes"))));
        QTRY_COMPARE(rows().size(), 3);
        // The base added last has taken over as the active one, so activating Orbit below is a
        // real change.
        QTRY_COMPARE(item("knowledgeActive")->property("text").toString(), QStringLiteral("Active: Recipes"));

        QVERIFY(click(findItem(rows().at(0), QLatin1String("knowledgeBaseActivate"))));
        QTRY_COMPARE(item("knowledgeActive")->property("text").toString(), QStringLiteral("Active: Orbit"));
        // Activation must not move the row to the top, neither on screen nor in the saved index.
        QCOMPARE(rowNames(), (QStringList{"Orbit", "Garden", "Recipes"}));
        QTRY_COMPARE(listedNames(), (QStringList{"Orbit", "Garden", "Recipes"}));
        // The active row's mark leaves no base active.
        QVERIFY(click(findItem(rows().at(0), QLatin1String("knowledgeBaseActivate"))));
        QTRY_VERIFY(!item("knowledgeActive")->isVisible());
        QVERIFY(!m_stores->knowledge.activeKBId());
        // Makes Orbit active again; the next case needs an active base that is not Garden.
        QVERIFY(click(findItem(rows().at(0), QLatin1String("knowledgeBaseActivate"))));
        QTRY_VERIFY(m_stores->knowledge.activeKBId());
    }

    // "Build Wiki" on a row that is not active builds that row's base and leaves the active one.
    void aRowBuildsItsOwnWiki()
    {
        QVERIFY(openSection("sidebar.Knowledge"));
        QTRY_VERIFY(page("KnowledgeSettingsView"));
        QTRY_COMPARE(rows().size(), 3);
        // Row 1 is Garden, by the order in which the folders were added.
        const KnowledgeBase garden = m_stores->knowledge.bases().at(1);
        const std::optional<QUuid> active = m_stores->knowledge.activeKBId();
        // If Garden were active, the later check that the build leaves the active base alone would
        // prove nothing.
        QVERIFY(active && *active != garden.id);
        // Both replies are queued before the click, so the build's requests find them waiting:
        // first the page writes, then the closing turn.
        m_server.enqueue(QStringLiteral("/api/chat"),
                         heldPageWrites({writePage(QStringLiteral("Overview"), QStringLiteral("Garden notes.")),
                                         writePage(QStringLiteral("Tasks"), QStringLiteral("Write more."))}));
        m_server.enqueue(QStringLiteral("/api/chat"), finalTurn());

        QQuickItem *row = rows().at(1);
        // A row's buttons are enabled under the pointer, so the pointer goes there first and the
        // test waits; a click on a disabled button would have no effect.
        QTest::mouseMove(&panel(), center(row));
        QQuickItem *wiki = findItem(row, QLatin1String("knowledgeBaseWiki"));
        QTRY_VERIFY(wiki->isEnabled());
        QCOMPARE(wiki->property("toolTip").toString(), QStringLiteral("Build Wiki"));
        QVERIFY(click(wiki));
        // The held reply keeps the build in round 1, so these passing states can be checked
        // without racing its end.
        QTRY_VERIFY(m_stores->knowledge.isWikiBuilding());
        QTRY_VERIFY(item("wikiBuildProgress")->isVisible());
        QTRY_VERIFY(item("wikiBuildProgress")->property("text").toString().contains(QLatin1String("Round 1")));
        m_server.release();
        // The count follows the queued calls: two writePage() entries give "2 pages written", and
        // the single one further down gives "1 page written".
        QTRY_COMPARE_WITH_TIMEOUT(item("wikiBuildProgress")->property("text").toString(),
                                  QStringLiteral("Done \u2014 2 pages written"), 15000);
        // The index lies under Garden's id, which shows that the clicked row's base was built and
        // not the active one.
        QVERIFY(QFile::exists(WikiIngestService::indexURL(garden.id, m_stores->knowledge.knowledgeDirectory())));
        QCOMPARE(m_stores->knowledge.activeKBId(), active);
        // The rows are looked up again after the build, in case the list has replaced them.
        QTRY_VERIFY(findItem(rows().at(1), QLatin1String("knowledgeBaseWikiBadge"))->isVisible());
        QVERIFY(!findItem(rows().at(0), QLatin1String("knowledgeBaseWikiBadge"))->isVisible());
        QCOMPARE(findItem(rows().at(1), QLatin1String("knowledgeBaseWiki"))->property("toolTip").toString(),
                 QStringLiteral("Rebuild Wiki"));
        QVERIFY(click(item("wikiPagesToggle")));
        QList<QQuickItem *> titles;
        // The assignment sits inside the condition so that each poll gathers the titles anew, and
        // the list used below is the one that passed.
        QTRY_VERIFY((titles = items("wikiPageTitle")).size() == 2 && titles.at(0)->isVisible());
        QCOMPARE(titles.at(1)->property("text").toString(), QStringLiteral("Tasks"));

        // The picture: one base with its wiki while another's is built.
        m_server.enqueue(QStringLiteral("/api/chat"),
                         heldPageWrites({writePage(QStringLiteral("Overview"), QStringLiteral("Orbit notes."))}));
        // This build writes one page for Orbit while Garden already has its wiki.
        m_server.enqueue(QStringLiteral("/api/chat"), finalTurn());
        QTest::mouseMove(&panel(), center(rows().at(0)));
        QTRY_VERIFY(findItem(rows().at(0), QLatin1String("knowledgeBaseWiki"))->isEnabled());
        QVERIFY(click(findItem(rows().at(0), QLatin1String("knowledgeBaseWiki"))));
        QTRY_VERIFY(item("wikiBuildProgress")->property("text").toString().contains(QLatin1String("Round 1")));
        // The pointer moves to Garden so that its row controls are in the picture. The picture
        // must be taken before the release, while the progress of Orbit's build still shows.
        QTest::mouseMove(&panel(), center(rows().at(1)));
        QTRY_VERIFY(findItem(rows().at(1), QLatin1String("knowledgeBaseDelete"))->isEnabled());
        shoot("settings-knowledge");
        m_server.release();
        QTRY_COMPARE_WITH_TIMEOUT(item("wikiBuildProgress")->property("text").toString(),
                                  QStringLiteral("Done — 1 page written"), 15000);
    }

    // A model server that cannot be reached ends the build with its error, and it stays readable.
    void aFailedBuildStaysReadable()
    {
        QVERIFY(openSection("sidebar.Knowledge"));
        QTRY_VERIFY(page("KnowledgeSettingsView"));
        // No reply is queued for this build: its requests go to a loopback port other than the
        // fake server's.
        m_stores->settings.setOllamaBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        QQuickItem *row = rows().at(2);
        QTest::mouseMove(&panel(), center(row));
        QQuickItem *wiki = findItem(row, QLatin1String("knowledgeBaseWiki"));
        QTRY_VERIFY(wiki->isEnabled());
        QVERIFY(click(wiki));
        QTRY_VERIFY_WITH_TIMEOUT(
            item("wikiBuildProgress")->property("text").toString().startsWith(QLatin1String("Error: ")), 15000);
        QVERIFY(item("wikiBuildProgress")->isVisible());
        QVERIFY(!m_stores->knowledge.isWikiBuilding());
        // A message cleared shortly after the build ends would slip past the first check, so it is
        // looked at again after a pause.
        QTest::qWait(300);
        QVERIFY(item("wikiBuildProgress")->isVisible());
        // The settings are shared by the cases, so the working address is put back.
        m_stores->settings.setOllamaBaseURL(m_server.baseUrl());
    }

    void deletingARowKeepsTheFolder()
    {
        QVERIFY(openSection("sidebar.Knowledge"));
        QTRY_VERIFY(page("KnowledgeSettingsView"));
        QTRY_COMPARE(rows().size(), 3);
        // Row 1 is Garden, between two bases that must keep their order.
        QQuickItem *row = rows().at(1);
        QTest::mouseMove(&panel(), center(row));
        QQuickItem *remove = findItem(row, QLatin1String("knowledgeBaseDelete"));
        QTRY_VERIFY(remove->isEnabled());
        QVERIFY(click(remove));
        QTRY_COMPARE(rows().size(), 2);
        QCOMPARE(rowNames(), (QStringList{"Orbit", "Recipes"}));
        QTRY_COMPARE(listedNames(), (QStringList{"Orbit", "Recipes"}));
        // Only the entry in the list goes; the user's own files stay on disk.
        QVERIFY(QFile::exists(m_notes.filePath(QStringLiteral("Garden/README.md"))));
        QCOMPARE(item("knowledgeCount")->property("text").toString(), QStringLiteral("2 knowledge bases"));
    }

    void theClaudeCodeFolderAndAnotherAreAddedAndRemoved()
    {
        const QString claude = QDir::homePath() + QStringLiteral("/.claude/skills");
        // Written before the page is first opened, so the skill is there to be found when the
        // folder is added.
        writeFile(claude + QStringLiteral("/standup/SKILL.md"),
                  "---\nname: standup\ndescription: Writes the daily stand-up from the to-dos.\n---\nList what was "
                  "done yesterday and what comes today.\n");
        QVERIFY(openSection("sidebar.Skills"));
        QTRY_VERIFY(page("SkillsSettingsView"));
        QVERIFY(item("noSkillFolders")->isVisible());
        QVERIFY(!item("discoveredSkills")->isVisible());
        // The add button and the "added" mark exclude each other, here and after the click.
        QVERIFY(!item("claudeSkillsAdded")->isVisible());

        QVERIFY(click(item("addClaudeSkills")));
        QTRY_VERIFY(item("claudeSkillsAdded")->isVisible());
        QVERIFY(!item("addClaudeSkills")->isVisible());
        QTRY_COMPARE(items("skillFolderPath").size(), 1);
        // The page shortens the home directory to "~", while the settings keep the absolute path,
        // as the check of storedFolders() below shows.
        QCOMPARE(items("skillFolderPath").at(0)->property("text").toString(), QStringLiteral("~/.claude/skills"));
        QTRY_COMPARE(item("discoveredSkills")->property("title").toString(), QStringLiteral("Discovered Skills (1)"));
        QCOMPARE(items("skillName").at(0)->property("text").toString(), QStringLiteral("/standup"));
        QCOMPARE(storedFolders(), QStringList{claude});
        shoot("settings-skills");

        // The same folder again, through the dialog, adds nothing.
        QVERIFY(click(item("addSkillFolder")));
        QVERIFY(answerDialog(claude));
        QCOMPARE(storedFolders(), QStringList{claude});
        QCOMPARE(items("skillFolderRow").size(), 1);

        // An edited skill file shows as it is now once the page is opened again.
        writeFile(claude + QStringLiteral("/standup/SKILL.md"),
                  "---\nname: daily-standup\ndescription: The stand-up.\n---\nList what was done.\n");
        // Leaving for another section and coming back opens the page a second time; nothing else
        // tells the app that the file was edited.
        QVERIFY(openSection("sidebar.General"));
        QVERIFY(openSection("sidebar.Skills"));
        QTRY_VERIFY(page("SkillsSettingsView"));
        // The skill's directory is still called "standup", so the new name can only come from the
        // file's front matter. The list may be empty during a poll; value(0) then gives null, and
        // at(0), which needs an entry, is not reached.
        QTRY_COMPARE(items("skillName").value(0) ? items("skillName").at(0)->property("text").toString() : QString(),
                     QStringLiteral("/daily-standup"));

        // Removing the only folder brings the page back to its first state, with the add button
        // and the empty notice.
        QVERIFY(click(items("removeSkillFolder").at(0)));
        QTRY_VERIFY(item("addClaudeSkills")->isVisible());
        QTRY_VERIFY(item("noSkillFolders")->isVisible());
        QVERIFY(!item("discoveredSkills")->isVisible());
        QCOMPARE(storedFolders(), QStringList());
    }

private:
    // Valid only between initTestCase and cleanupTestCase, as it dereferences the controller.
    FloatingPanel &panel() const
    {
        return m_controller->panel();
    }

    // Brings the panel from any state to the named settings section and returns false as soon as a
    // wait runs out. A true result means only that the row was clicked, so callers wait for the
    // page itself.
    bool openSection(const char *sidebarRow)
    {
        // toggle() would hide a panel that is already showing, hence the check.
        if (!m_controller->isVisible())
            m_controller->toggle();
        if (!QTest::qWaitForWindowExposed(&panel(), 15000))
            return false;
        m_controller->router().setScreen(PanelScreen::Settings);
        if (!QTest::qWaitFor([this] { return m_controller->screen() == PanelScreen::Settings && item("settingsPage"); },
                             15000))
            return false;
        // The sidebar row is waited for separately, as it may appear later than the page item.
        return QTest::qWaitFor([&] { return item(sidebarRow) != nullptr; }, 5000) && click(item(sidebarRow));
    }

    // Opens the add menu from `button`, picks "Add Folder…" and answers its dialog with `folder`.
    bool addFolderByDialog(const char *button, const QString &folder)
    {
        if (!click(item(button)))
            return false;
        // The menu is a window of its own, so it is found as a child object of the page and its
        // entries are searched from its own content item. The page must already be showing, or the
        // call would go through a null pointer.
        auto *menu
            = qobject_cast<QQuickWindow *>(page("KnowledgeSettingsView")->findChild<QObject *>("knowledgeAddMenu"));
        if (!menu || !QTest::qWaitFor([menu] { return menu->isExposed(); }, 5000))
            return false;
        QQuickItem *entry = findItem(menu->contentItem(), QLatin1String("knowledgeAddFolder"));
        // Pending layout has to finish first, or the entry's centre could be worked out from an
        // old position.
        if (!entry || !QQuickTest::qWaitForPolish(menu))
            return false;
        // click() sends to the panel's window; this press has to go to the menu's window, in that
        // window's coordinates.
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        return answerDialog(folder);
    }

    // Puts the folder into the open dialog that shows, as a person would, and confirms it.
    static bool answerDialog(const QString &folder)
    {
        return FileDialogs::answer(FileDialogs::shown(), folder);
    }

    // A file that cannot be opened gives an empty list, so a polling check can start before the
    // index has been written.
    QStringList listedNames() const
    {
        QFile file(m_stores->knowledge.indexFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        for (const QJsonValue &base : QJsonDocument::fromJson(file.readAll()).array())
            names << base.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    // The skill folders as the settings file holds them, read afresh.
    static QStringList storedFolders()
    {
        // A separate UserDefaults on the same file shows what was written, not what the running
        // app holds in memory. An absent key counts as no folders.
        return UserDefaults(UserDefaults::standardFilePath())
            .stringList(QStringLiteral("skillFolders"))
            .value_or(QStringList());
    }

    // Gathered anew at each call. Pointers from it should not be kept across an add or a delete,
    // which may destroy the rows.
    QList<QQuickItem *> rows() const
    {
        return items("knowledgeBaseRow");
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (QQuickItem *row : rows())
            names << findItem(row, QLatin1String("knowledgeBaseName"))->property("text").toString();
        return names;
    }
    // The row and the named item must exist, so callers first wait for the row count.
    QString rowText(int row, const char *name) const
    {
        return findItem(rows().at(row), QLatin1String(name))->property("text").toString();
    }

    // Gives null when nothing has that name. Several checks use the result directly, so the page
    // holding the item must be open by then.
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    QList<QQuickItem *> items(const char *name) const
    {
        QList<QQuickItem *> found;
        findItems(panel().rootObject(), QLatin1String(name), found);
        return found;
    }
    // The page in the detail pane when it is of that QML type.
    QQuickItem *page(const char *type) const
    {
        // The page is the loader's first child; an empty loader gives null. QML adds a generated
        // suffix to class names, as in KnowledgeSettingsView_QMLTYPE_12, so only the start is
        // compared.
        QQuickItem *loader = item("settingsPage");
        QQuickItem *shown = loader ? loader->childItems().value(0) : nullptr;
        return shown && QString::fromLatin1(shown->metaObject()->className()).startsWith(QLatin1String(type)) ? shown
                                                                                                              : nullptr;
    }
    // In window coordinates, as the mouse events need: an unscaled item of 40 by 20 at (100, 50)
    // gives (120, 60).
    static QPoint center(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A missing item gives false, so the caller's QVERIFY reports it instead of a crash. Waiting
    // for layout first keeps the click from landing where the item used to be.
    bool click(QQuickItem *target)
    {
        if (!target || !QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
        return true;
    }
    // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling case runs
    // on.
    void shoot(const char *name)
    {
        const QImage shot = settledPicture(panel());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    QTemporaryDir m_notes;
    FakeHttpServer m_server;
    // Not owned: it points at the shared standard settings.
    UserDefaults *m_defaults = nullptr;
    // Declared before the controller and so destroyed after it, since the controller works on
    // these stores.
    std::unique_ptr<PanelStores> m_stores;
    std::unique_ptr<FloatingPanelController> m_controller;
};

QTEST_MAIN(TestLibrarySettings)
#include "tst_librarysettings.moc"
