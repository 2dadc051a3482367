/*
 * Checks that one instance owns the application's D-Bus name and that later starts reach it
 * instead of running a second time. claim() decides the role: Primary for the owner, Secondary
 * when the name is taken, NoBus without a connection. A Secondary then forwards a toggle, which
 * arrives as a signal of the owner's service object. The tests share one bus, so each has to give
 * the name back before the next can claim it.
 */
#include "appbusservice.h"
#include "singleinstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

// Two instances on a private session bus, each on its own connection as two processes would be.
class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here stops the whole run, instead of letting every test fail on a missing bus.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void theSecondStartTogglesTheFirst()
    {
        SingleInstance first;
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        // The spy has to exist before the toggle is forwarded, or the signal would go uncounted.
        QSignalSpy toggles(first.service(), &AppBusService::toggleRequested);

        // A named connection of its own has a separate identity on the bus. Over the shared
        // session connection the second claim would come from the same owner.
        QDBusConnection otherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        {
            SingleInstance second(otherBus);
            QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
            QString error;
            QVERIFY2(second.forwardToggle(&error), qPrintable(error));
        }
        QCOMPARE(toggles.count(), 1);
        // Follows the inner scope, so the second instance is gone before its connection is closed.
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }

    void showAndToggleAreCallableByName()
    {
        SingleInstance instance;
        QCOMPARE(instance.claim(), SingleInstance::Role::Primary);
        QSignalSpy shows(instance.service(), &AppBusService::showRequested);
        QSignalSpy toggles(instance.service(), &AppBusService::toggleRequested);

        // As a desktop shortcut would: gdbus call --session --dest app.velnora.Velnora ...
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
        for (const QString &method : {QStringLiteral("Show"), QStringLiteral("Toggle")}) {
            // The service lives on this same thread. BlockWithGui keeps the event loop running
            // while waiting, so the call can be delivered; a plain block would sit out the 5000
            // ms.
            const QDBusMessage reply
                = caller.call(QDBusMessage::createMethodCall(QStringLiteral("app.velnora.Velnora"),
                                                             QStringLiteral("/app/velnora/Velnora"),
                                                             QStringLiteral("app.velnora.Velnora"), method),
                              QDBus::BlockWithGui, 5000);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        }
        // One call of each method gives one signal of each kind, so neither method sets off the
        // other's signal.
        QCOMPARE(shows.count(), 1);
        QCOMPARE(toggles.count(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    }

    void theNameIsFreeAgainAfterTheFirstEnds()
    {
        {
            SingleInstance first;
            QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        }
        // The session connection is still open at this point, so it is the end of the instance,
        // not a disconnect, that released the name.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(AppBusService::serviceName).value());
        SingleInstance next;
        QCOMPARE(next.claim(), SingleInstance::Role::Primary);
    }

    void aSecondStartWithNobodyAnsweringFails()
    {
        // The name is owned by a connection whose object does not exist: the call gets an error.
        QDBusConnection squatter
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("squatter"));
        QVERIFY(squatter.registerService(AppBusService::serviceName));
        SingleInstance late;
        // The role depends only on who owns the name; that nobody answers behind it comes out when
        // the toggle is forwarded.
        QCOMPARE(late.claim(), SingleInstance::Role::Secondary);
        QString error;
        QVERIFY(!late.forwardToggle(&error, 2000));
        QVERIFY(!error.isEmpty());
        // Closing the connection also gives up the name, leaving it free for a later claim.
        QDBusConnection::disconnectFromBus(QStringLiteral("squatter"));
    }

    void withoutABusItRunsAlone()
    {
        // A connection object made from a name that was never connected is not connected either.
        // The result is NoBus, not Secondary, so a caller does not wait for an instance it cannot
        // reach.
        SingleInstance alone(QDBusConnection(QStringLiteral("not connected")));
        QCOMPARE(alone.claim(), SingleInstance::Role::NoBus);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
