#include "appcastfixture.h"
#include "apppaths.h"
#include "autostartentry.h"
#include "fakehttpserver.h"
#include "knowledgestore.h"
#include "labs.h"
#include "memorystore.h"
#include "quickitems.h"
#include "selectionaccess.h"
#include "settingsenvironment.h"
#include "settingssection.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "storagequeue.h"
#include "uitestsetup.h"
#include "updatechecker.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Velnora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

QPoint center(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The settings screen in a window of its own at the panel's settings size, over real stores.
struct Screen {
    explicit Screen(SettingsSection start, DisplaySupport display = {})
        : settings(defaults),
          skills(defaults),
          labs(defaults),
          environment(settings, memories, knowledge, skills, labs, defaults,
                      std::make_unique<SelectionAccess>(display, QDBusConnection(QString())), &updates)
    {
        prepareQmlEngine(*view.engine());
        view.resize(760, 560);
        QQmlComponent component(view.engine());
        // As the panel hosts it, with the router's part played here: a chosen row becomes the section.
        component.setData("import Velnora.Settings\n"
                          "SettingsView {\n"
                          "    property int backs: 0\n"
                          "    onSectionChosen: chosen => section = chosen\n"
                          "    onBackToChat: backs += 1\n"
                          "}\n",
                          QUrl());
        if (component.isError())
            qFatal("%s", qPrintable(component.errorString()));
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("environment"), QVariant::fromValue<QObject *>(&environment)},
            {QStringLiteral("section"), int(start)},
        })));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(view.size()));
        view.show();
        view.requestActivate();
    }

    bool ready()
    {
        return QTest::qWaitForWindowActive(&view) && page();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(root.get(), QLatin1String(name));
    }
    QQuickItem *page() const
    {
        QQuickItem *loader = item("settingsPage");
        return loader ? loader->childItems().value(0) : nullptr;
    }
    QStringList sidebar() const
    {
        QStringList titles;
        for (QQuickItem *child : item("backToChat")->parentItem()->childItems()) {
            if (child->objectName().startsWith(QLatin1String("sidebar.")) && child->isVisible())
                titles << child->property("title").toString();
        }
        return titles;
    }
    // Once the layout has settled, as a person sees it before clicking.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QVERIFY(QQuickTest::qWaitForPolish(&view));
        QTest::mouseClick(&view, Qt::LeftButton, {}, center(target));
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
    }
    int section() const
    {
        return root->property("section").toInt();
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("Velnora.conf"))};
    SettingsStore settings;
    MemoryStore memories;
    KnowledgeStore knowledge;
    SkillStore skills;
    Labs labs;
    // Reads the feed a test names; none at first.
    QString feed;
    UpdateChecker updates{QStringLiteral("0.1.0"), [this] { return feed; }};
    SettingsEnvironment environment;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;
};

}  // namespace

Q_DECLARE_METATYPE(DisplaySupport)

class TestSettingsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
    }

    void init()
    {
        QFile::remove(AppPaths::memoriesFile());
        QFile::remove(AutostartEntry::filePath());
    }

    void aLabsSwitchChangesTheSidebarAtOnce()
    {
        Screen screen(SettingsSection::Labs);
        QVERIFY(screen.ready());
        QCOMPARE(screen.sidebar(), (QStringList{"General", "AI", "Tools", "Memory", "Knowledge", "Shortcuts", "Labs"}));
        QQuickItem *labsPage = screen.page();

        screen.click(screen.item("labs.Usage and cost"));
        QTRY_COMPARE(screen.sidebar().value(2), QStringLiteral("Usage"));
        QVERIFY(screen.labs.isEnabled(Labs::Feature::usage));
        QCOMPARE(screen.page(), labsPage);  // the page stays
        QVERIFY(screen.item("sidebar.Labs")->property("isActive").toBool());

        // A row opens its section.
        screen.click(screen.item("sidebar.Usage"));
        QTRY_COMPARE(screen.section(), int(SettingsSection::Usage));
        QTRY_VERIFY(screen.page() && screen.page() != labsPage);
        QVERIFY(screen.item("sidebar.Usage")->property("isActive").toBool());
        QVERIFY(!screen.item("sidebar.Labs")->property("isActive").toBool());

        // Pages not built yet say so under their own title; each page is made anew.
        const auto isUsagePage = [](QQuickItem *page) {
            return page && QString::fromLatin1(page->metaObject()->className()).startsWith("UsageSettingsTab");
        };
        QQuickItem *usagePage = screen.page();
        QVERIFY(isUsagePage(usagePage));
        // No chats: nothing to chart, a total of zero, no estimate note.
        QTRY_COMPARE(screen.item("usagePlaceholderText")->property("text").toString(),
                     QStringLiteral("No usage in this period"));
        QCOMPARE(screen.item("usageTotal")->property("text").toString(), QStringLiteral("$0.00"));
        QVERIFY(!screen.item("usageChart")->isVisible());
        QVERIFY(!screen.item("usageEstimateNote")->isVisible());
        screen.click(screen.item("sidebar.Knowledge"));
        QTRY_VERIFY(QString::fromLatin1(screen.page()->metaObject()->className()).startsWith("KnowledgeSettingsView"));
        screen.click(screen.item("sidebar.Tools"));
        QTRY_VERIFY(screen.item("webSearchCard"));
        screen.click(screen.item("sidebar.Usage"));
        QTRY_VERIFY(isUsagePage(screen.page()));

        // Switched off elsewhere while its page shows: the row goes, the page stays, no row is active.
        screen.labs.setEnabled(Labs::Feature::usage, false);
        QTRY_VERIFY(!screen.sidebar().contains(QStringLiteral("Usage")));
        QCOMPARE(screen.section(), int(SettingsSection::Usage));
        for (const QString &title : screen.sidebar())
            QVERIFY(!screen.item(qPrintable(QStringLiteral("sidebar.") + title))->property("isActive").toBool());

        screen.click(screen.item("backToChat"));
        QCOMPARE(screen.root->property("backs").toInt(), 1);
    }

    void theGeneralPageSwitchesTheLoginEntry()
    {
        Screen screen(SettingsSection::General);
        QVERIFY(screen.ready());
        QQuickItem *login = screen.item("launchAtLogin");
        QVERIFY(login);
        QVERIFY(!login->property("checked").toBool());

        screen.click(login);
        QTRY_VERIFY(QFile::exists(AutostartEntry::filePath()));
        QVERIFY(screen.settings.launchAtLogin());
        QVERIFY(login->property("checked").toBool());
        screen.click(login);
        QTRY_VERIFY(!QFile::exists(AutostartEntry::filePath()));
        QVERIFY(!login->property("checked").toBool());

        // A folder that cannot hold the entry: the store puts the flag back and the switch follows.
        const QString autostart = QFileInfo(AutostartEntry::filePath()).absolutePath();
        QDir(autostart).removeRecursively();
        QFile blocker(autostart);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        screen.click(login);
        QTRY_VERIFY(!login->property("checked").toBool());
        QVERIFY(!screen.settings.launchAtLogin());
        QFile::remove(autostart);

        QCOMPARE(screen.item("version")->property("text").toString(), SettingsEnvironment::version());
        QVERIFY(!screen.item("checkForUpdates")->isEnabled());
        QSignalSpy wizard(&screen.environment, &SettingsEnvironment::setupWizardRequested);
        screen.click(screen.item("rerunSetup"));
        QCOMPARE(wizard.count(), 1);
    }

    void theAccessibilityRowSaysWhatIsMissing_data()
    {
        QTest::addColumn<DisplaySupport>("display");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("explained");
        QTest::newRow("no X11 session") << DisplaySupport{} << QStringLiteral("Not available in this session.") << true;
        // There is no session bus here, so no accessibility service either.
        QTest::newRow("X11, no accessibility service")
            << DisplaySupport{true, true, true} << QStringLiteral("Required to read selected text.") << true;
    }
    void theAccessibilityRowSaysWhatIsMissing()
    {
        QFETCH(DisplaySupport, display);
        QFETCH(QString, status);
        QFETCH(bool, explained);
        Screen screen(SettingsSection::General, display);
        QVERIFY(screen.ready());
        QCOMPARE(screen.item("accessibilityStatus")->property("text").toString(), status);
        QCOMPARE(!screen.item("accessibilityExplanation")->property("text").toString().isEmpty(), explained);
        QVERIFY(!screen.item("grantAccess")->isVisible());
    }

    // Where a key is entered, the keyring's refusal shows beside it until the key is entered anew.
    void aRefusedKeyIsShownBesideItsField()
    {
        Screen screen(SettingsSection::General);
        QQmlComponent component(screen.view.engine());
        component.setData("import Velnora.Settings\nCredentialRefusalNote { account: \"claudeApiKey\" }", QUrl());
        std::unique_ptr<QQuickItem> note(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("refusals"), QVariant::fromValue<QObject *>(screen.environment.credentialRefusals())}})));
        QVERIFY2(note, qPrintable(component.errorString()));
        QVERIFY(!note->isVisible());

        // No keyring answers here.
        screen.settings.setOpenAIApiKey(QStringLiteral("sk-other"));
        QVERIFY(!note->isVisible());
        screen.settings.setClaudeApiKey(QStringLiteral("sk-ant-123"));
        QTRY_VERIFY(note->isVisible());
        screen.environment.credentialRefusals()->forget(QStringLiteral("claudeApiKey"));
        QVERIFY(!note->isVisible());
    }

    void memoriesAreAddedFromTheForm()
    {
        Screen screen(SettingsSection::Memory);
        QVERIFY(screen.ready());
        QCOMPARE(screen.item("memoryCount")->property("text").toString(), QStringLiteral("0 memories stored"));
        QVERIFY(screen.item("memoryEmptyState")->isVisible());

        screen.click(screen.item("addMemory"));
        QQuickItem *field = screen.item("newMemoryText");
        QTRY_VERIFY(field->hasActiveFocus());
        QQuickItem *save = screen.item("saveMemory");
        screen.type(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(field->isVisible());
        QVERIFY(screen.memories.memories().isEmpty());

        // A category other than the first choice, kept for the next addition.
        QQuickItem *picker = screen.item("newMemoryCategory");
        QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0));
        screen.type(QStringLiteral("I prefer bullet points "));
        QVERIFY(save->isEnabled());
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_VERIFY(!field->isVisible());
        QVERIFY(!field->hasActiveFocus());  // what is typed next goes nowhere hidden
        QCOMPARE(screen.memories.memories().size(), 1);
        QCOMPARE(screen.memories.memories().first().content, QStringLiteral("I prefer bullet points"));
        QCOMPARE(screen.memories.memories().first().category, MemoryCategory::Preference);
        QTRY_COMPARE(screen.item("memoryCount")->property("text").toString(), QStringLiteral("1 memory stored"));
        QVERIFY(!screen.item("memoryEmptyState")->isVisible());

        screen.click(screen.item("addMemory"));
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(picker->property("currentIndex").toInt(), 0);
        // The same text in other letters: nothing is added, and the form still clears and closes.
        screen.type(QStringLiteral("i PREFER bullet points"));
        screen.click(save);
        QTRY_VERIFY(!field->isVisible());
        QCOMPARE(screen.memories.memories().size(), 1);

        // Escape in the field closes the form before anything else.
        screen.click(screen.item("addMemory"));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QTRY_VERIFY(!field->isVisible());

        // The page made anew starts with the form closed and the first category again.
        screen.click(screen.item("sidebar.General"));
        screen.click(screen.item("sidebar.Memory"));
        screen.click(screen.item("addMemory"));
        QTRY_VERIFY(screen.item("newMemoryText") && screen.item("newMemoryText")->isVisible());
        QCOMPARE(screen.item("newMemoryCategory")->property("currentIndex").toInt(), 1);
    }

    // Return keeps the edit, Escape drops it, and a click elsewhere keeps it; the stored file follows.
    void aMemoryIsEditedInPlace()
    {
        Screen screen(SettingsSection::Memory);
        screen.memories.add(QStringLiteral("Likes tea"), MemoryCategory::Preference);
        screen.memories.add(QStringLiteral("Works in Lisbon"), MemoryCategory::Fact);
        QVERIFY(screen.ready());
        QList<QQuickItem *> rows;
        findItems(screen.root.get(), QLatin1String("memoryRow"), rows);
        QCOMPARE(rows.size(), 2);
        QQuickItem *row = rows.at(1);  // "Likes tea", the older one
        QQuickItem *content = findItem(row, QLatin1String("memoryContent"));
        QQuickItem *editor = findItem(row, QLatin1String("memoryEditor"));
        QCOMPARE(content->property("text").toString(), QStringLiteral("Likes tea"));
        const auto stored = [&screen] {
            storageQueue().drain();
            return screen.memories.memories().value(1).content;
        };
        const auto beginEdit = [&] {
            QTest::mouseDClick(&screen.view, Qt::LeftButton, {}, center(content));
            QTRY_VERIFY(editor->hasActiveFocus());
            QCOMPARE(editor->property("text").toString(), content->property("text").toString());
            QVERIFY(!findItem(row, QLatin1String("deleteMemory"))->isVisible());
            QVERIFY(findItem(row, QLatin1String("saveEdit"))->isVisible());
        };

        beginEdit();
        screen.type(QStringLiteral(" a lot"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(stored(), QStringLiteral("Likes tea a lot"));
        QCOMPARE(screen.memories.memories().value(1).category, MemoryCategory::Preference);

        beginEdit();
        screen.type(QStringLiteral(" and coffee"));
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QTRY_VERIFY(content->isVisible());
        QVERIFY(!editor->hasActiveFocus());
        QCOMPARE(content->property("text").toString(), QStringLiteral("Likes tea a lot"));
        QCOMPARE(stored(), QStringLiteral("Likes tea a lot"));

        beginEdit();
        QTest::keyClick(&screen.view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QTest::keyClick(&screen.view, Qt::Key_Return);  // empty: the old text stays
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(stored(), QStringLiteral("Likes tea a lot"));

        beginEdit();
        screen.type(QStringLiteral("!"));
        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, QPoint(500, 500));  // the page's empty part
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(stored(), QStringLiteral("Likes tea a lot!"));
        QCOMPARE(screen.memories.memories().value(0).content, QStringLiteral("Works in Lisbon"));
    }

    void aMemoryIsDeletedFromItsRow()
    {
        Screen screen(SettingsSection::Memory);
        screen.memories.add(QStringLiteral("Likes tea"), MemoryCategory::Preference);
        QVERIFY(screen.ready());
        QQuickItem *row = screen.item("memoryRow");
        QQuickItem *remove = findItem(row, QLatin1String("deleteMemory"));
        QCOMPARE(remove->opacity(), 0.0);
        QTest::mouseMove(&screen.view, center(row));
        QTRY_COMPARE(remove->opacity(), 1.0);
        screen.click(remove);
        QTRY_VERIFY(screen.memories.memories().isEmpty());
        storageQueue().drain();
        QFile file(AppPaths::memoriesFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("[\n]"));
        QTRY_VERIFY(screen.item("memoryEmptyState")->isVisible());

        // From the keyboard: Return edits the row with the keyboard, Delete deletes it.
        screen.memories.add(QStringLiteral("Works in Lisbon"), MemoryCategory::Fact);
        QTRY_VERIFY(screen.item("memoryRow"));
        row = screen.item("memoryRow");
        row->forceActiveFocus();
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_VERIFY(findItem(row, QLatin1String("memoryEditor"))->hasActiveFocus());
        QTest::keyClick(&screen.view, Qt::Key_Delete);  // in the editor: a character, not the memory
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QTRY_VERIFY(row->hasActiveFocus());
        QCOMPARE(screen.memories.memories().size(), 1);
        QTest::keyClick(&screen.view, Qt::Key_Delete);
        QTRY_VERIFY(screen.memories.memories().isEmpty());
    }

    void checkForUpdatesTellsWhatTheFeedHolds_data()
    {
        QTest::addColumn<int>("status");  // of the feed's reply
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("told");
        QTest::newRow("newer") << 200 << QStringLiteral("0.2.0")
                               << QStringLiteral("Velnora 0.2.0 is available (you have 0.1.0).");
        QTest::newRow("equal") << 200 << QStringLiteral("0.1.0")
                               << QStringLiteral("Velnora 0.1.0 is the newest version.");
        QTest::newRow("unreachable") << 404 << QString()
                                     << QStringLiteral(
                                            "Could not check for updates: the update feed answered with HTTP 404.");
    }
    void checkForUpdatesTellsWhatTheFeedHolds()
    {
        QFETCH(int, status);
        QFETCH(QString, newest);
        QFETCH(QString, told);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, appcastListing({newest}), "application/xml"));
        Screen screen(SettingsSection::General);
        QVERIFY(screen.ready());
        QQuickItem *check = screen.item("checkForUpdates");
        QVERIFY(!check->isEnabled());
        QCOMPARE(screen.item("updateStatus")->property("text").toString(),
                 QStringLiteral("No update feed is set, so Velnora does not look for updates."));

        screen.feed = server.url(QStringLiteral("/api/appcast.xml")).toString();
        // The button follows the updater: enabled once there is a feed to read.
        Q_EMIT screen.updates.canCheckForUpdatesChanged();
        QTRY_VERIFY(check->isEnabled());
        // Scrolled to the end, where the Updates card is, as a person would before pressing it.
        QQuickItem *page = screen.page();
        QVERIFY(QQuickTest::qWaitForPolish(&screen.view));
        page->setProperty("contentY", qMax(0.0, page->property("contentHeight").toReal() - page->height()));
        screen.click(check);
        QTRY_COMPARE(screen.item("updateStatus")->property("text").toString(), told);
        QVERIFY(check->isEnabled());
        QCOMPARE(screen.item("openRelease")->isVisible(), newest == QStringLiteral("0.2.0"));
        if (screen.item("openRelease")->isVisible()) {
            QVERIFY(QQuickTest::qWaitForPolish(&screen.view));
            screen.view.grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/settings-updates.png"));
        }
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
