/*
 * Drives the settings screen in the real panel with clicks and keys, and checks what it shows
 * against the stores, the controller and files on disk. Set-up writes dated chats first and then
 * builds the stores and the controller that the tests share. Tests reach the screen through
 * openSettings(), which passes through the chat, and find QML items by name in the panel's scene.
 * They depend on their order: the quick period changes begin on the Usage page left open by the
 * test before, and the set-up wizard comes last because it leaves for the onboarding.
 */
#include "apppaths.h"
#include "autostartentry.h"
#include "bundledfont.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "panelstores.h"
#include "quickitems.h"
#include "scriptedaiservice.h"
#include "usagefixture.h"
#include "usagestatsmodel.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// One chat with a single question and answer, dated back from today. The tests compare with fixed
// texts such as "$7.40", so a changed row means working out those totals and legends again.
struct Spent {
    int daysAgo;
    const char *model;
    qint64 inputTokens;
    qint64 outputTokens;
    double dollars;  // worked out by hand from the built-in prices
};

// Week: 0.60 + 1.00 + 3.00 + 2.80 = 7.40; the month adds 5.00 and 0.50: 12.90.
const Spent kSpent[] = {
    {0, "claude-sonnet-4-6", 100'000, 20'000, 0.60},
    {0, "gpt-4o", 200'000, 50'000, 1.00},
    {2, "claude-sonnet-4-6", 1'000'000, 0, 3.00},
    {3, "gemini-2.5-flash", 1'000'000, 1'000'000, 2.80},
    {12, "o3", 100'000, 100'000, 5.00},
    {20, "claude-haiku-4-5", 500'000, 0, 0.50},
};

}  // namespace

// The settings screen in the real panel, over real stores in the test's own home, on a private
// desktop with openbox and a compositor. Pictures of its pages are left for a person to look at.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The panel has to be a real X11 window here; another platform plugin stops the run at
        // once.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        registerBundledFont();
        // As a person in the United States sees it: weeks from Sunday, dollars on the usage axis.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Chats stored before the panel starts, for the Usage page.
        const QDateTime noon(QDate::currentDate(), QTime(12, 0));
        for (const Spent &spent : kSpent) {
            // Noon keeps each chat well inside its calendar day, away from midnight on either
            // side.
            const QDateTime when = noon.addDays(-spent.daysAgo);
            UsageFixture::write(AppPaths::threads(),
                                UsageFixture::chat({UsageFixture::question(when, 500),
                                                    UsageFixture::answer(when, QString::fromLatin1(spent.model),
                                                                         spent.inputTokens, spent.outputTokens)}));
        }
        m_defaults = &UserDefaults::standard();
        // With the onboarding marked as done the panel opens on the chat, the screen
        // openSettings() waits for.
        m_defaults->setBoolean(OnboardingViewModel::completedKey, true);
        m_stores = std::make_unique<PanelStores>(*m_defaults);
        // Switched off before the panel exists, so the Labs test can watch the Usage section
        // appear.
        m_stores->labs.setEnabled(Labs::Feature::usage, false);
        CommandBarServices services;
        const auto backend = std::make_shared<ScriptedAIService>();
        // The lambda shares ownership of the one scripted backend and hands out the same object at
        // each call.
        services.makeService = [backend] { return backend; };
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services));
        // The item lookups start from this root, so without it no test could find anything.
        QVERIFY(m_controller->panel().rootObject());
    }

    void cleanupTestCase()
    {
        // The controller was built over the stores and is released before them.
        m_controller.reset();
    }

    void theGeneralPageOpensFirstAndSwitchesTheLoginEntry()
    {
        QRect chat;
        QVERIFY(openSettings(chat));
        QVERIFY(page("GeneralSettingsTab"));
        // Without an application version the page shows an em dash instead of an empty text.
        QCOMPARE(item("version")->property("text").toString(),
                 QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("\u2014")
                                                                  : QCoreApplication::applicationVersion());
        shoot("settings-general");

        click(item("launchAtLogin"));
        QTRY_VERIFY(AutostartEntry::isEnabled());
        QVERIFY(item("launchAtLogin")->property("checked").toBool());
        click(item("launchAtLogin"));
        // Switching off must remove the file, not just mark the entry as disabled.
        QTRY_VERIFY(!QFile::exists(AutostartEntry::filePath()));

        // The way back: the chat at its own size.
        click(item("backToChat"));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        // The settings have a size of their own, so this checks that the chat's position and size
        // were both restored.
        QTRY_COMPARE(panel().geometry(), chat);
    }

    void aLabsSwitchShowsItsSectionAtOnce()
    {
        QRect chat;
        QVERIFY(openSettings(chat));
        click(item("sidebar.Labs"));
        QTRY_VERIFY(page("LabsSettingsTab"));
        // item() gives null for a name it does not find, so the row must be absent here, not
        // merely hidden.
        QVERIFY(!item("sidebar.Usage"));
        click(item("labs.Usage and cost"));
        QTRY_VERIFY(item("sidebar.Usage"));
        QVERIFY(m_stores->labs.isEnabled(Labs::Feature::usage));
        // The new section appears beside the open page without taking its place.
        QVERIFY(page("LabsSettingsTab"));
        shoot("settings-labs");

        // Leaving and coming back by the screen alone shows the section chosen last.
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        // Sets the screen without naming a section, so the one shown has to come from what was
        // remembered.
        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_VERIFY(page("LabsSettingsTab"));
    }

    // The Usage page over the chats stored before the start: the period's total, the legend in
    // order of cost, and the tooltip of the bar under the pointer; a picture of a month by model.
    void usageOfAMonthByModelWithABarHovered()
    {
        // Set here as well, so this test does not rely on the Labs test having switched it on.
        m_stores->labs.setEnabled(Labs::Feature::usage, true);
        // openSettings() waits for the chat, while the Labs test ends on the settings; Escape
        // bridges the two.
        if (m_controller->screen() == PanelScreen::Settings) {
            QTest::keyClick(&panel(), Qt::Key_Escape);
            QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        }
        QRect chat;
        QVERIFY(openSettings(chat));
        click(item("sidebar.Usage"));
        QTRY_VERIFY(page("UsageSettingsTab"));
        QTRY_COMPARE(text("usageTotal"), u"$7.40"_s);
        // The two claude-sonnet-4-6 chats of the week share a row: 0.60 + 3.00 = 3.60.
        QCOMPARE(legend(), (QStringList{u"claude-sonnet-4-6 $3.60"_s, u"gemini-2.5-flash $2.80"_s, u"gpt-4o $1.00"_s}));

        click(item("usageRange.Month"));
        QTRY_COMPARE(text("usageTotal"), u"$12.90"_s);
        QCOMPARE(legend(),
                 (QStringList{u"o3 $5.00"_s, u"claude-sonnet-4-6 $3.60"_s, u"gemini-2.5-flash $2.80"_s,
                              u"gpt-4o $1.00"_s, u"claude-haiku-4-5 $0.500"_s}));
        // The note is there but hidden; a missing item would be a null pointer here.
        QVERIFY(!item("usageEstimateNote")->isVisible());

        // The bar of this week, under the pointer: its tooltip names this week's answers.
        QList<QQuickItem *> bars;
        QTRY_VERIFY(qWaitForBars(bars));
        // Picks the rightmost bar by its x, so the order in which the items were found does not
        // matter.
        QQuickItem *last = *std::max_element(bars.cbegin(), bars.cend(),
                                             [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        QVERIFY(QQuickTest::qWaitForPolish(&panel()));
        // Two moves, the first three pixels higher, so that the second is a real change of
        // position over the bar.
        QTest::mouseMove(&panel(), center(last) - QPoint(0, 3));
        QTest::mouseMove(&panel(), center(last));
        QTRY_VERIFY(item("usageTooltip")->isVisible());

        const Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek();
        const QDate thisWeek = UsageStatsModel::bucketOf(UsageRange::Month, QDate::currentDate(), firstDay);
        // Worked out at run time, because today's weekday decides which chats fall into this week.
        // With weeks from Sunday, a Sunday counts only today's two, 0.60 + 1.00 = 1.60; a
        // Wednesday reaches back three days and gets 7.40.
        double sum = 0;
        QList<std::pair<double, QString>> rows;
        for (const Spent &spent : kSpent) {
            if (UsageStatsModel::bucketOf(UsageRange::Month, QDate::currentDate().addDays(-spent.daysAgo), firstDay)
                != thisWeek)
                continue;
            sum += spent.dollars;
            rows.append({spent.dollars, QString::fromLatin1(spent.model)});
        }
        QCOMPARE(text("usageTooltipSum"), UsageStatsModel::formatCost(sum));
        QList<QQuickItem *> shown;
        findItems(panel().rootObject(), QLatin1String("usageTooltipCategory"), shown);
        QVERIFY(!shown.isEmpty());
        // Highest cost first, because the first name shown is compared with the first row here.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QCOMPARE(shown.size(), std::min<qsizetype>(rows.size(), 4));
        QCOMPARE(shown.first()->property("text").toString(), rows.first().second);
        shoot("settings-usage");
        // A point near the panel's corner, off the bar, so the tooltip has to go.
        QTest::mouseMove(&panel(), QPoint(5, 5));
        QTRY_VERIFY(!item("usageTooltip")->isVisible());
    }

    // Quick changes of period end with the last one's figures.
    void usageOfQuickPeriodChangesEndsWithTheLastOne()
    {
        // Starts where the test before ended, on the Usage page with the month chosen.
        QVERIFY(page("UsageSettingsTab"));
        QVERIFY(QQuickTest::qWaitForPolish(&panel()));
        // Clicks directly and not through click(), whose wait for the layout before each one would
        // space the changes out.
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("usageRange.Week")));
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("usageRange.Month")));
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("usageRange.Week")));
        QTRY_COMPARE(text("usageTotal"), u"$7.40"_s);
        // Leaves half a second for a late result of the month to arrive; it would replace the
        // total with $12.90 and fail the next check.
        QTest::qWait(500);
        QCOMPARE(text("usageTotal"), u"$7.40"_s);
        QCOMPARE(legend().size(), 3);

        QVERIFY(item("usageGrouping.By Provider"));
        QVERIFY(click(item("usageGrouping.By Provider")));
        // Grouping joins models of one provider, here both sonnet chats under Anthropic, and must
        // leave the total alone.
        QTRY_COMPARE(legend(), (QStringList{u"Anthropic $3.60"_s, u"Gemini $2.80"_s, u"OpenAI $1.00"_s}));
        QCOMPARE(text("usageTotal"), u"$7.40"_s);

        // Back to the chat, since the next test begins with openSettings().
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
    }

    // Escape goes to an open list or a text field first, and only then back to the chat.
    void memoriesAreEditedAndEscapeUndoesTheEditFirst()
    {
        // Added in this order, which the row index 1 below relies on: it stands for the bullet
        // points memory, both in the list and in the store.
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
        // A popup counts as opened only when its opening transition is over, so Escape meets a
        // list that is fully there.
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("opened").toBool());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("popup").value<QObject *>()->property("visible").toBool());
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);
        click(item("newMemoryText"));
        // Escape is sent to the window and reaches the field only through the focus, so that has
        // to arrive first.
        QTRY_VERIFY(item("newMemoryText")->hasActiveFocus());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!item("newMemoryText")->isVisible());
        QCOMPARE(m_controller->screen(), PanelScreen::Settings);

        QList<QQuickItem *> rows;
        findItems(panel().rootObject(), QLatin1String("memoryRow"), rows);
        QCOMPARE(rows.size(), 3);
        // Searched within the row, since the rows repeat the same object names.
        QQuickItem *content = findItem(rows.at(1), QLatin1String("memoryContent"));
        QTest::mouseDClick(&panel(), Qt::LeftButton, {}, center(content));
        QQuickItem *editor = findItem(rows.at(1), QLatin1String("memoryEditor"));
        QTRY_VERIFY(editor->hasActiveFocus());
        type(QStringLiteral(" and tables"));
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(content->isVisible());
        // The typed " and tables" must not have reached the store.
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
        // Chosen explicitly, because the settings come back with the section used last.
        click(item("sidebar.General"));
        QTRY_VERIFY(item("rerunSetup"));
        click(item("rerunSetup"));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Onboarding);
        // The stored mark is cleared as soon as the wizard starts, not when it ends.
        QVERIFY(!OnboardingViewModel::isCompleted(*m_defaults));
        // Step one again.
        QTRY_VERIFY(item("getStarted"));
        QCOMPARE(m_controller->router().onboarding()->step(), OnboardingViewModel::Step::Welcome);
        // Completes the onboarding without walking through its steps, which brings back both the
        // chat and the stored mark.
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
        // toggle() would hide a panel that is already showing.
        if (!m_controller->isVisible())
            m_controller->toggle();
        if (!QTest::qWaitForWindowExposed(&panel(), 15000)
            || !QTest::qWaitFor([this] { return m_controller->screen() == PanelScreen::Chat && panel().isActive(); },
                                15000))
            return false;
        // Taken before the switch, since the settings resize the window.
        chat = panel().geometry();
        m_controller->router().setScreen(PanelScreen::Settings);
        return QTest::qWaitFor(
            [this] {
                // Waits for the final size as well as the page, so that clicks do not land while
                // the panel is still resizing.
                return m_controller->screen() == PanelScreen::Settings && panel().geometry().size() == QSize(760, 560)
                    && item("settingsPage");
            },
            15000);
    }
    bool qWaitForBars(QList<QQuickItem *> &bars) const
    {
        // Does not wait itself: QTRY_VERIFY calls it repeatedly with the same list, which
        // therefore starts empty each time.
        bars.clear();
        findItems(panel().rootObject(), QLatin1String("usageBar"), bars);
        return !bars.isEmpty();
    }
    QString text(const char *name) const
    {
        QQuickItem *found = item(name);
        // An item not there yet reads as empty text, so a QTRY_COMPARE keeps trying instead of
        // meeting a null pointer.
        return found ? found->property("text").toString() : QString();
    }
    // The legend's rows as "category cost", top to bottom.
    QStringList legend() const
    {
        QList<QQuickItem *> names, costs;
        findItems(panel().rootObject(), QLatin1String("usageLegendCategory"), names);
        findItems(panel().rootObject(), QLatin1String("usageLegendCost"), costs);
        QStringList rows;
        // Pairs names and costs by position, which needs both searches to return the rows in the
        // same order. The shorter list sets the limit while rows are still being made.
        for (qsizetype i = 0; i < std::min(names.size(), costs.size()); ++i)
            rows << names.at(i)->property("text").toString() + u' ' + costs.at(i)->property("text").toString();
        return rows;
    }
    void type(const QString &text)
    {
        // Works for Latin-1 text only; toLatin1() turns other characters into 0.
        for (const QChar c : text)
            QTest::keyClick(&panel(), c.toLatin1());
    }

    QQuickItem *item(const char *name) const
    {
        // Searches the scene anew at each call and returns null when nothing has that name.
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    // The page in the detail pane when it is of that QML type.
    QQuickItem *page(const char *type) const
    {
        QQuickItem *loader = item("settingsPage");
        QQuickItem *shown = loader ? loader->childItems().value(0) : nullptr;
        // QML gives its types generated class names with a suffix after the type's own name, hence
        // the comparison of the beginning. Null also stands for a pane with nothing loaded.
        return shown && QString::fromLatin1(shown->metaObject()->className()).startsWith(QLatin1String(type)) ? shown
                                                                                                              : nullptr;
    }
    static QPoint center(QQuickItem *item)
    {
        // Scene coordinates are the window's own, as QTest's mouse functions expect. An item of
        // 100 by 40 at (20, 10) gives (70, 30).
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Once the layout has settled, as a person sees it before clicking.
    bool click(QQuickItem *target)
    {
        // A missing item gives false instead of a crash, for callers that check the result.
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

    // Borrowed from UserDefaults::standard(), not owned.
    UserDefaults *m_defaults = nullptr;
    std::unique_ptr<PanelStores> m_stores;
    // Declared after the stores, so it is also destroyed before them if cleanupTestCase() did not
    // run.
    std::unique_ptr<FloatingPanelController> m_controller;
};

// Creates a GUI application, which the panel's window needs.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
