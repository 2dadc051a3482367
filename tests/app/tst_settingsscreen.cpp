#include "autostartentry.h"
#include "bundledfont.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "panelstores.h"
#include "quickitems.h"
#include "scriptedaiservice.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <utility>

// The settings screen in the real panel, over real stores in the test's own home, on a private
// desktop with openbox and a compositor. Pictures of its pages are left for a person to look at.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        registerBundledFont();
        m_defaults = &UserDefaults::standard();
        m_defaults->setBoolean(OnboardingViewModel::completedKey, true);
        m_stores = std::make_unique<PanelStores>(*m_defaults);
        m_stores->labs.setEnabled(Labs::Feature::usage, false);
        CommandBarServices services;
        const auto backend = std::make_shared<ScriptedAIService>();
        services.makeService = [backend] { return backend; };
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services));
        QVERIFY(m_controller->panel().rootObject());
    }

    void cleanupTestCase()
    {
        m_controller.reset();
    }

    void theGeneralPageOpensFirstAndSwitchesTheLoginEntry()
    {
        QRect chat;
        QVERIFY(openSettings(chat));
        QVERIFY(page("GeneralSettingsTab"));
        QCOMPARE(item("version")->property("text").toString(),
                 QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("\u2014")
                                                                  : QCoreApplication::applicationVersion());
        shoot("settings-general");

        click(item("launchAtLogin"));
        QTRY_VERIFY(AutostartEntry::isEnabled());
        QVERIFY(item("launchAtLogin")->property("checked").toBool());
        click(item("launchAtLogin"));
        QTRY_VERIFY(!QFile::exists(AutostartEntry::filePath()));

        // The way back: the chat at its own size.
        click(item("backToChat"));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        QTRY_COMPARE(panel().geometry(), chat);
    }

    void aLabsSwitchShowsItsSectionAtOnce()
    {
        QRect chat;
        QVERIFY(openSettings(chat));
        click(item("sidebar.Labs"));
        QTRY_VERIFY(page("LabsSettingsTab"));
        QVERIFY(!item("sidebar.Usage"));
        click(item("labs.Usage and cost"));
        QTRY_VERIFY(item("sidebar.Usage"));
        QVERIFY(m_stores->labs.isEnabled(Labs::Feature::usage));
        QVERIFY(page("LabsSettingsTab"));
        shoot("settings-labs");

        // Leaving and coming back by the screen alone shows the section chosen last.
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_VERIFY(page("LabsSettingsTab"));
    }

    // Escape goes to an open list or a text field first, and only then back to the chat.
    void memoriesAreEditedAndEscapeUndoesTheEditFirst()
    {
        m_stores->memories.add(QStringLiteral("Works on the billing service in Go"), MemoryCategory::Context);
        m_stores->memories.add(QStringLiteral("Prefers answers as short bullet points"), MemoryCategory::Preference);
        m_stores->memories.add(QStringLiteral("Always include the ticket number in replies"),
                               MemoryCategory::Instruction);
        QRect chat;
        QVERIFY(openSettings(chat));
        click(item("sidebar.Memory"));
        QTRY_VERIFY(page("MemorySettingsTab"));

        click(item("addMemory"));
        QQuickItem *picker = item("newMemoryCategory");
        click(picker);
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("opened").toBool());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("popup").value<QObject *>()->property("visible").toBool());
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);
        click(item("newMemoryText"));
        QTRY_VERIFY(item("newMemoryText")->hasActiveFocus());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!item("newMemoryText")->isVisible());
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);

        QList<QQuickItem *> rows;
        findItems(panel().rootObject(), QLatin1String("memoryRow"), rows);
        QCOMPARE(rows.size(), 3);
        QQuickItem *content = findItem(rows.at(1), QLatin1String("memoryContent"));
        QTest::mouseDClick(&panel(), Qt::LeftButton, {}, center(content));
        QQuickItem *editor = findItem(rows.at(1), QLatin1String("memoryEditor"));
        QTRY_VERIFY(editor->hasActiveFocus());
        type(QStringLiteral(" and tables"));
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(m_stores->memories.memories().at(1).content, QStringLiteral("Prefers answers as short bullet points"));
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);

        // The form open over the list, for the picture; Escape closes it, and the next one leaves.
        click(item("addMemory"));
        QTRY_VERIFY(item("newMemoryText")->hasActiveFocus());
        shoot("settings-memory");
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!item("newMemoryText")->isVisible());
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);

        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        QTRY_COMPARE(panel().geometry(), chat);
    }

    // Last: it leaves for the onboarding, which is then completed again.
    void theSetupWizardCanBeRunAgain()
    {
        QRect chat;
        QVERIFY(openSettings(chat));
        click(item("sidebar.General"));
        QTRY_VERIFY(item("rerunSetup"));
        click(item("rerunSetup"));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Onboarding);
        QVERIFY(!OnboardingViewModel::isCompleted(*m_defaults));
        // Step one again.
        QTRY_VERIFY(item("getStarted"));
        QCOMPARE(m_controller->router().onboarding()->step(), OnboardingViewModel::Step::Welcome);
        m_controller->router().onboarding()->finish();
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        QVERIFY(OnboardingViewModel::isCompleted(*m_defaults));
    }

private:
    FloatingPanel &panel() const
    {
        return m_controller->panel();
    }

    // Opens the chat, then the settings; `chat` is the chat's frame.
    bool openSettings(QRect &chat)
    {
        if (!m_controller->isVisible())
            m_controller->toggle();
        if (!QTest::qWaitForWindowExposed(&panel(), 15000)
            || !QTest::qWaitFor([this] { return m_controller->screen() == PanelScreen::Chat && panel().isActive(); },
                                15000))
            return false;
        chat = panel().geometry();
        m_controller->router().setScreen(PanelScreen::Settings);
        return QTest::qWaitFor(
            [this] {
                return m_controller->screen() == PanelScreen::Settings && panel().geometry().size() == QSize(760, 560)
                    && item("settingsPage");
            },
            15000);
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&panel(), c.toLatin1());
    }

    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    // The page in the detail pane when it is of that QML type.
    QQuickItem *page(const char *type) const
    {
        QQuickItem *loader = item("settingsPage");
        QQuickItem *shown = loader ? loader->childItems().value(0) : nullptr;
        return shown && QString::fromLatin1(shown->metaObject()->className()).startsWith(QLatin1String(type)) ? shown
                                                                                                              : nullptr;
    }
    static QPoint center(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Once the layout has settled, as a person sees it before clicking.
    bool click(QQuickItem *target)
    {
        if (!target || !QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
        return true;
    }
    // Once the picture has settled: the switches' and rows' short animations are over when a new
    // frame (or a second without one) shows the same picture.
    void shoot(const char *name)
    {
        const QImage shot = settledPicture(panel());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    UserDefaults *m_defaults = nullptr;
    std::unique_ptr<PanelStores> m_stores;
    std::unique_ptr<FloatingPanelController> m_controller;
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
