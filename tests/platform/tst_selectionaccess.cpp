/*
 * Tests how the accessibility bus's switch is read and turned on, against a dbus-daemon that the
 * test starts for itself. PrivateBus runs the daemon and hands out named connections: a fake
 * status object is served on one, and the class under test asks over another. Both ends live in
 * the same thread, so answers come only while the event loop runs, hence the QTRY macros after a
 * refresh or a grant. What the display or a missing connection decides needs no answer and is
 * compared at once.
 */
#include "accessibilitybus.h"
#include "selectionaccess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The accessibility bus's switch as at-spi's bus launcher serves it.
class FakeAccessibilityStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled WRITE setIsEnabled)
public:
    bool isEnabled() const
    {
        return m_enabled;
    }
    // Reached over D-Bus as well as directly: the property names it as WRITE, so a remote Set of
    // IsEnabled ends up here.
    void setIsEnabled(bool enabled)
    {
        m_enabled = enabled;
    }

private:
    bool m_enabled = false;
};

// A switch that refuses to be set, as a locked-down desktop's would.
class LockedAccessibilityStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
public:
    // The property has no WRITE, so Qt answers a remote Set with an error, and that is the refusal
    // the test needs.
    bool isEnabled() const
    {
        return false;
    }
};

// A session bus of the test's own, whose only activatable services are those it is given.
class PrivateBus {
public:
    // Brings the bus up before returning. A daemon that does not start or prints nothing leaves
    // m_address empty, which isUp() reports; callers check that first.
    explicit PrivateBus(bool accessibilityInstalled)
    {
        const QString services = m_dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        // The service file makes the name activatable. That is all that tells "installed, not
        // running" from "not installed", as the name has no owner in either case.
        if (accessibilityInstalled) {
            // Never started here: looking at the bus must not activate anything.
            write(services + QStringLiteral("/org.a11y.Bus.service"),
                  "[D-BUS Service]\nName=org.a11y.Bus\nExec=/bin/false\n");
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        // %1 is the temporary directory, where the daemon picks a socket name of its own, so buses
        // running side by side do not collide. %2 is the sole service directory, which keeps the
        // services installed on the machine out of sight.
        write(config,
              QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                             "<auth>EXTERNAL</auth><servicedir>%2</servicedir><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n")
                  .arg(m_dir.path(), services)
                  .toUtf8());
        // Without forking the daemon stays the child of m_daemon, so terminate() reaches it. The
        // address comes on standard output, from where it is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + config});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps connections by name for the whole process. One left behind would be handed to
        // the next PrivateBus asking for the same name, though its daemon is gone.
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isUp() const
    {
        return !m_address.isEmpty();
    }
    // Asking again for a name already in use gives the same connection, not a second one.
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    // Serves a fake switch on a connection of its own, as the bus launcher's process would.
    bool serve(QObject &status)
    {
        // The object is registered before the name, so that whoever sees the name appear finds the
        // object there. The connection outlives this local handle, as Qt holds it until it is
        // disconnected by name.
        QDBusConnection service = connect(QStringLiteral("service"));
        return service.registerObject(AccessibilityBus::objectPath, &status, QDBusConnection::ExportAllProperties)
            && service.registerService(AccessibilityBus::serviceName);
    }

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Declared before the daemon and so destroyed after it: the directory with the socket is
    // removed last.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// A display that lacks nothing, so that the outcome depends on the bus alone. The flags are X11,
// XTest and PRIMARY, in the order theDisplayDecidesFirst_data() takes them away.
DisplaySupport fullDisplay()
{
    return {true, true, true};
}

}  // namespace

// Needed at global scope for the DisplaySupport column of theDisplayDecidesFirst_data().
Q_DECLARE_METATYPE(DisplaySupport)

class TestSelectionAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theAccessibilityBusIsReadWithoutStartingIt_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("running");  // -1 not running, else IsEnabled
        QTest::addColumn<AccessibilityBus::State>("expected");
        QTest::newRow("not installed") << false << -1 << AccessibilityBus::State::Missing;
        QTest::newRow("installed, not running") << true << -1 << AccessibilityBus::State::Off;
        QTest::newRow("running, switched off") << true << 0 << AccessibilityBus::State::Off;
        QTest::newRow("running, switched on") << true << 1 << AccessibilityBus::State::On;
    }
    void theAccessibilityBusIsReadWithoutStartingIt()
    {
        QFETCH(bool, installed);
        QFETCH(int, running);
        QFETCH(AccessibilityBus::State, expected);
        PrivateBus bus(installed);
        QVERIFY(bus.isUp());
        FakeAccessibilityStatus status;
        status.setIsEnabled(running == 1);
        // For -1 the fake is never put on the bus, and the name stays without an owner.
        if (running >= 0)
            QVERIFY(bus.serve(status));

        AccessibilityBus accessibility(bus.connect(QStringLiteral("client")));
        // Construction alone asks nothing; the state is unknown until refresh() has its answer.
        QCOMPARE(accessibility.state(), AccessibilityBus::State::Unknown);
        accessibility.refresh();
        QTRY_COMPARE(accessibility.state(), expected);
        // This is the reader's own connection again. The name may have an owner only where the
        // test served one, so reading has started nothing.
        QDBusConnection client = bus.connect(QStringLiteral("client"));
        QCOMPARE(client.interface()->isServiceRegistered(AccessibilityBus::serviceName).value(), running >= 0);
    }

    void grantingSwitchesTheBusOn()
    {
        PrivateBus bus(true);
        QVERIFY(bus.isUp());
        FakeAccessibilityStatus status;
        QVERIFY(bus.serve(status));

        SelectionAccess access(fullDisplay(), bus.connect(QStringLiteral("client")));
        // No refresh() is called here: SelectionAccess looks at the bus by itself when
        // constructed.
        QTRY_COMPARE(access.obstacle(), SelectionAccess::Obstacle::AccessibilityOff);
        QCOMPARE(access.status(), SelectionAccess::Status::Missing);
        QVERIFY(access.canGrant());
        // Created after the first state has settled, so that the single change counted below is
        // the one from the grant.
        QSignalSpy changed(&access, &SelectionAccess::statusChanged);
        access.grant();
        QTRY_COMPARE(access.status(), SelectionAccess::Status::Granted);
        // Read from the served object itself, which shows that the switch was really set over the
        // bus and not just assumed to be.
        QVERIFY(status.isEnabled());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!access.canGrant());

        // Switched off elsewhere (the desktop's own settings): the next look sees it.
        status.setIsEnabled(false);
        // Calling the setter directly sends nothing over the bus, so the change shows only when
        // asked for.
        access.refresh();
        QTRY_COMPARE(access.status(), SelectionAccess::Status::Missing);
    }

    void aRefusedGrantIsReported()
    {
        PrivateBus bus(true);
        QVERIFY(bus.isUp());
        LockedAccessibilityStatus status;
        QVERIFY(bus.serve(status));

        SelectionAccess access(fullDisplay(), bus.connect(QStringLiteral("client")));
        QTRY_VERIFY(access.canGrant());
        QSignalSpy failed(&access, &SelectionAccess::grantFailed);
        access.grant();
        // A refusal gives one signal with a message to show and leaves the status as it was.
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(access.status(), SelectionAccess::Status::Missing);
        QVERIFY(!status.isEnabled());
    }

    // What the display lacks comes first; the bus is not asked then, and nothing can be granted.
    void theDisplayDecidesFirst_data()
    {
        QTest::addColumn<DisplaySupport>("display");
        QTest::addColumn<SelectionAccess::Obstacle>("obstacle");
        // Everything is lacking in this row, and the missing X11 session is the obstacle named,
        // ahead of XTest and PRIMARY.
        QTest::newRow("Wayland or no display")
            << DisplaySupport{false, false, false} << SelectionAccess::Obstacle::NoX11Session;
        QTest::newRow("no XTest") << DisplaySupport{true, false, true} << SelectionAccess::Obstacle::NoXTest;
        QTest::newRow("no PRIMARY") << DisplaySupport{true, true, false}
                                    << SelectionAccess::Obstacle::NoPrimarySelection;
    }
    void theDisplayDecidesFirst()
    {
        QFETCH(DisplaySupport, display);
        QFETCH(SelectionAccess::Obstacle, obstacle);
        PrivateBus bus(true);
        QVERIFY(bus.isUp());
        FakeAccessibilityStatus status;
        // The bus is served and switched on, so only the display can be what makes access
        // unavailable.
        status.setIsEnabled(true);
        QVERIFY(bus.serve(status));

        SelectionAccess access(display, bus.connect(QStringLiteral("client")));
        QCOMPARE(access.obstacle(), obstacle);
        QCOMPARE(access.status(), SelectionAccess::Status::Unavailable);
        QVERIFY(!access.canGrant());
    }

    void withoutASessionBusNothingCanBeGranted()
    {
        // A QDBusConnection under a name that was never connected is a disconnected one, as in a
        // session without a bus.
        SelectionAccess access(fullDisplay(), QDBusConnection(QStringLiteral("never connected")));
        QCOMPARE(access.obstacle(), SelectionAccess::Obstacle::AccessibilityMissing);
        QCOMPARE(access.status(), SelectionAccess::Status::Missing);
        // Missing does not by itself mean that it can be granted: there has to be a switch to set.
        QVERIFY(!access.canGrant());
    }
};

QTEST_GUILESS_MAIN(TestSelectionAccess)
#include "tst_selectionaccess.moc"
