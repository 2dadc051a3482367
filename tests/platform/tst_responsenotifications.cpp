#include "fakenotificationserver.h"
#include "freedesktopnotifications.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

// The notifications of answers against a notification server on a private session bus, reached
// over its own connection as the desktop's would be.
class TestResponseNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // The Notify call with its eight arguments and the two actions.
    void aNotificationIsPostedWithItsActions()
    {
        Server server;
        FreedesktopNotifications notifications;
        notifications.post(QStringLiteral("Velnora"), QStringLiteral("Short…"), QStringLiteral("Short and long"));
        QTRY_COMPARE(server->calls().size(), 1);
        const FakeNotificationServer::Call &call = server->calls().first();
        QCOMPARE(call.signature, QStringLiteral("susssasa{sv}i"));
        QCOMPARE(call.appName, QStringLiteral("Velnora"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, QStringLiteral("Velnora"));
        QCOMPARE(call.body, QStringLiteral("Short…"));
        QCOMPARE(call.actions.size(), 4);
        QCOMPARE(call.actions.at(0), QStringLiteral("default"));
        QCOMPARE(call.actions.mid(2), (QStringList{QStringLiteral("COPY_RESPONSE"), QStringLiteral("Copy")}));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("app.velnora.Velnora"));
        QVERIFY(!call.hints.value(QStringLiteral("sound-name")).toString().isEmpty());
        QCOMPARE(call.expireTimeout, -1);
    }

    // Each action names the whole answer of its own notification; other applications'
    // notifications and closed ones are not ours to answer.
    void actionsCarryTheirWholeAnswer()
    {
        Server server;
        FreedesktopNotifications notifications;
        QSignalSpy responded(&notifications, &ResponseNotifications::responded);
        notifications.post(QStringLiteral("Velnora"), QStringLiteral("first…"), QStringLiteral("first answer"));
        notifications.post(QStringLiteral("Velnora"), QStringLiteral("second…"), QStringLiteral("second answer"));
        QTRY_COMPARE(server->calls().size(), 2);
        // Our ids are known once the server's replies are in.
        QTest::qWait(50);

        server->invokeAction(2, QStringLiteral("COPY_RESPONSE"));
        QTRY_COMPARE(responded.size(), 1);
        QCOMPARE(responded.at(0), (QVariantList{QStringLiteral("COPY_RESPONSE"), QStringLiteral("second answer")}));
        server->invokeAction(1, QStringLiteral("default"));
        QTRY_COMPARE(responded.size(), 2);
        QCOMPARE(responded.at(1), (QVariantList{QStringLiteral("default"), QStringLiteral("first answer")}));

        server->invokeAction(7, QStringLiteral("COPY_RESPONSE"));
        server->close(1);
        server->invokeAction(1, QStringLiteral("COPY_RESPONSE"));
        // A last action on a notification still open shows the others went unanswered.
        server->invokeAction(2, QStringLiteral("default"));
        QTRY_COMPARE(responded.size(), 3);
        QCOMPARE(responded.at(2), (QVariantList{QStringLiteral("default"), QStringLiteral("second answer")}));
    }

    // No server on the bus: nothing shows and nothing is reported.
    void withoutAServerNothingHappens()
    {
        FreedesktopNotifications notifications;
        QSignalSpy responded(&notifications, &ResponseNotifications::responded);
        notifications.post(QStringLiteral("Velnora"), QStringLiteral("body"), QStringLiteral("answer"));
        QTest::qWait(200);
        QCOMPARE(responded.size(), 0);
    }

private:
    // The server on a connection of its own, gone with the test function.
    class Server {
    public:
        Server()
            : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-server"))),
              m_server(std::make_unique<FakeNotificationServer>(m_bus))
        {
            QVERIFY(m_server->isServing());
        }
        ~Server()
        {
            m_server.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        }
        FakeNotificationServer *operator->() const
        {
            return m_server.get();
        }

    private:
        QDBusConnection m_bus;
        std::unique_ptr<FakeNotificationServer> m_server;
    };
};

QTEST_GUILESS_MAIN(TestResponseNotifications)
#include "tst_responsenotifications.moc"
