#include "customtoolrunner.h"
#include "fakehttpserver.h"
#include "keychainjobrunner.h"
#include "offlinedefaults.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

// The window stays responsive while the keyring does not answer: a Secret Service on a private
// bus that, once it has gone silent, takes every call and never replies (the way a keyring that
// waits on its password prompt behaves). Until then it refuses every call, so the settings store
// starts at once. Each test runs in its own process, so that no earlier call is still stuck.
namespace {

// Lives on a thread and a bus connection of its own, so that it answers (or not) whatever the GUI
// thread is doing.
class SecretService : public QDBusVirtualObject {
public:
    std::atomic<bool> silent = false;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!silent)
            connection.send(message.createErrorReply(QDBusError::NotSupported, QStringLiteral("refused")));
        return true;
    }
    QString introspect(const QString &) const override
    {
        return {};
    }
};

bool spin(int ms, const std::function<bool()> &done);

// The longest stretch the GUI thread went without returning to its event loop, seen by a timer
// that wants to run every millisecond.
class LongestTurn {
public:
    LongestTurn()
    {
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(1);
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
            ++m_ticks;
        });
        m_clock.start();
        m_lastNs = m_clock.nsecsElapsed();
        m_probe.start();
    }
    // Lets the probe run a little longer, so that a turn that has just ended is counted too.
    double milliseconds()
    {
        spin(20, [] { return false; });
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_probe;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    int m_ticks = 0;
};

// Runs the event loop itself (QTest's waits sleep between their rounds, which would be measured)
// until `done` holds or `ms` have passed.
bool spin(int ms, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// A wait for the silent keyring on the GUI thread lasts its whole time-out (1.5 s); a loaded
// machine can still stretch an ordinary turn past a frame, so the bound is half the time-out.
constexpr double kBlockedMs = 750;

}  // namespace

class TestSilentKeyring : public QObject {
    Q_OBJECT
    QThread m_serviceThread;
    SecretService *m_service = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("secrets"));
        QVERIFY(bus.isConnected());
        m_serviceThread.start();
        m_service = new SecretService;
        m_service->moveToThread(&m_serviceThread);
        bool registered = false;
        QMetaObject::invokeMethod(
            m_service,
            [&] {
                registered = bus.registerService(QStringLiteral("org.freedesktop.secrets"))
                    && bus.registerVirtualObject(QStringLiteral("/"), m_service, QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(registered);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Long enough that a wait on the GUI thread could not hide between two probes.
        KeychainJobRunner::instance().setTimeout(std::chrono::milliseconds(1500));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("Velnora.conf")));
        keepOffline(*m_defaults);
        m_settings = std::make_unique<SettingsStore>(*m_defaults);
        m_service->silent = true;
    }

    void savingAKeyKeepsTheWindowResponsive()
    {
        QSignalSpy failed(m_settings.get(), &SettingsStore::credentialSaveFailed);
        LongestTurn turn;
        QTimer::singleShot(0, m_settings.get(), [this] { m_settings->setOpenAIApiKey(QStringLiteral("sk-live")); });
        QVERIFY(spin(10000, [&] { return failed.size() == 1; }));
        QCOMPARE(m_settings->openAIApiKey(), QStringLiteral("sk-live"));  // kept for this run
        const double longest = turn.milliseconds();
        qInfo("longest GUI-thread turn while saving a key: %.2f ms", longest);
        QVERIFY2(longest < kBlockedMs, qPrintable(QString::number(longest)));
    }

    void runningAToolWithASecretKeepsTheWindowResponsive()
    {
        FakeHttpServer server;
        CustomToolSpec spec;
        spec.name = QStringLiteral("order_status");
        spec.urlTemplate = server.baseUrl() + QStringLiteral("/orders");
        CustomToolSpec::Header header;
        header.name = QStringLiteral("Authorization");
        header.value = QStringLiteral("Bearer {{secret:SHOP_TOKEN}}");
        spec.headers.append(header);
        QNetworkAccessManager network;
        CustomToolEnvironment environment;
        environment.network = &network;
        // The first request of a process sets up the network stack; that is not what is measured.
        server.enqueue(FakeResponse::reply(200, "{}"));
        CustomToolSpec warmUp = spec;
        warmUp.headers.clear();
        QCOMPARE(QCoro::waitFor(runCustomTool(warmUp, QString(), environment)), QStringLiteral("{}"));
        server.enqueue(FakeResponse::reply(200, "{\"ok\":true}"));

        std::optional<QString> reply;
        LongestTurn turn;
        QTimer::singleShot(0, &network, [&] {
            QCoro::connect(runCustomTool(spec, QString(), environment), &network,
                           [&](const QString &text) { reply = text; });
        });
        QVERIFY(spin(10000, [&] { return reply.has_value(); }));
        const double longest = turn.milliseconds();
        qInfo("longest GUI-thread turn while a tool read its secret: %.2f ms", longest);
        QVERIFY2(longest < kBlockedMs, qPrintable(QString::number(longest)));
        // The secret could not be read: it is sent empty, as a missing one is.
        QCOMPARE(*reply, QStringLiteral("{\"ok\":true}"));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().last().header("Authorization").trimmed(), QByteArray("Bearer"));
    }

    void cleanupTestCase()
    {
        m_settings.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("secrets"));
        m_serviceThread.quit();
        m_serviceThread.wait();
        delete m_service;
    }
};

QTEST_GUILESS_MAIN(TestSilentKeyring)
#include "tst_silentkeyring.moc"
