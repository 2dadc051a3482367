#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "userdefaults.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The router's screens and the onboarding it holds, over a defaults file of the test's own.
class TestPanelRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
        m_defaults = std::make_unique<UserDefaults>(path());
    }
    void cleanup()
    {
        m_defaults.reset();
    }

    void aNewRouterShowsTheChat()
    {
        PanelRouter router;
        QCOMPARE(router.screen(), PanelScreen::Chat);
        QCOMPARE(router.settingsSection(), SettingsSection::General);
        QCOMPARE(router.onboarding(), nullptr);
    }

    void onboardingRunsUntilFinishedAndStartsAfreshNextTime()
    {
        PanelRouter router;
        QSignalSpy screens(&router, &PanelRouter::screenChanged);
        router.startOnboarding(nullptr, nullptr, *m_defaults);
        QPointer<OnboardingViewModel> first = router.onboarding();
        QVERIFY(first);
        QCOMPARE(router.screen(), PanelScreen::Onboarding);
        QCOMPARE(first->step(), OnboardingViewModel::Step::Welcome);
        QVERIFY(!OnboardingViewModel::isCompleted(*m_defaults));

        // Started again while under way: the same onboarding goes on.
        router.setScreen(PanelScreen::Chat);
        router.startOnboarding(nullptr, nullptr, *m_defaults);
        QCOMPARE(router.onboarding(), first.data());
        QCOMPARE(router.screen(), PanelScreen::Onboarding);

        // The summon key on the first step does not end it; finishing does, and stores that it did.
        first->handleSummonHotkey();
        QCOMPARE(router.onboarding(), first.data());
        first->finish();
        QCOMPARE(router.onboarding(), nullptr);
        QCOMPARE(router.screen(), PanelScreen::Chat);
        QVERIFY(OnboardingViewModel::isCompleted(*m_defaults));
        QCOMPARE(m_defaults->boolean(OnboardingViewModel::completedKey), std::optional<bool>(true));
        // A new process reads the flag from the file.
        QVERIFY(OnboardingViewModel::isCompleted(UserDefaults(path())));

        // The finished one goes once control returns to the event loop.
        QVERIFY(first);
        QTRY_VERIFY(!first);

        router.startOnboarding(nullptr, nullptr, *m_defaults);
        QVERIFY(router.onboarding());
        QCOMPARE(router.onboarding()->step(), OnboardingViewModel::Step::Welcome);
        QCOMPARE(screens.count(), 5);
    }

    void aStoredFlagThatIsNoBooleanReadsAsNotCompleted()
    {
        m_defaults->setString(OnboardingViewModel::completedKey, QStringLiteral("maybe"));
        QVERIFY(!OnboardingViewModel::isCompleted(*m_defaults));
        m_defaults->setString(OnboardingViewModel::completedKey, QStringLiteral("true"));
        QVERIFY(OnboardingViewModel::isCompleted(*m_defaults));
    }

    void finishingWithoutARouterStillStoresTheFlag()
    {
        OnboardingViewModel onboarding(nullptr, nullptr, *m_defaults);
        onboarding.finish();
        QVERIFY(OnboardingViewModel::isCompleted(*m_defaults));
    }

private:
    QString path() const
    {
        return m_dir.filePath(QStringLiteral("Velnora.conf"));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_GUILESS_MAIN(TestPanelRouter)
#include "tst_panelrouter.moc"
