/*
 * Checks a probe that finds out in a child process whether OpenGL is rendered in software. The
 * tests look at the answer and also at what the probe leaves behind: no driver library may be
 * mapped into this process, and no child may remain, whether the answer was fetched, never asked
 * for, or impossible for lack of a display.
 */
#include "softwareglprobe.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {
// The OpenGL libraries mapped into this process.
QStringList mappedGl()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The marker entry makes the comparison with an empty list fail, so an unreadable map is not
    // mistaken for one without drivers.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("libGLX_mesa") || line.contains("_dri.so") || line.contains("libgallium")
            || line.contains("libLLVM"))
            found << QString::fromLatin1(line);
    }
    return found;
}

bool childrenLeft()
{
    // With WNOHANG, waitpid() returns 0 for a running child and a pid for an ended one not yet
    // reaped. Only -1 with ECHILD means that there are none.
    return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}
}  // namespace

// On a private Xvfb display, whose OpenGL is always Mesa's software rasteriser.
class TestSoftwareGlProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void xvfbRendersInSoftwareAndNothingOfTheDriverStaysHere()
    {
        if (qEnvironmentVariableIsSet("VELNORA_XVFB_MISSING"))
            QSKIP("no Xvfb");
        SoftwareGlProbe probe = SoftwareGlProbe::start();
        QCOMPARE(probe.rendersInSoftware(10s), std::optional<bool>(true));
        // Asked again, the answer stands without another child.
        QCOMPARE(probe.rendersInSoftware(0ms), std::optional<bool>(true));
        QCOMPARE(mappedGl(), QStringList());
        QVERIFY(!childrenLeft());
    }

    void withoutADisplayNothingIsAsked()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        SoftwareGlProbe probe = SoftwareGlProbe::start();
        // The variable is missing only while the probe starts; it is restored for the tests that
        // follow.
        qputenv("DISPLAY", display);
        // No answer is different from false, which would claim hardware rendering.
        QCOMPARE(probe.rendersInSoftware(10s), std::nullopt);
        QVERIFY(!childrenLeft());
    }

    // Gone before it answered: the child is ended and reaped.
    void aProbeNobodyWaitsForLeavesNoChild()
    {
        if (qEnvironmentVariableIsSet("VELNORA_XVFB_MISSING"))
            QSKIP("no Xvfb");
        {
            SoftwareGlProbe probe = SoftwareGlProbe::start();
        }
        QVERIFY(!childrenLeft());
    }
};

// Without an application object no Qt platform plugin is loaded, which could itself map OpenGL
// libraries and spoil the check of mappedGl().
QTEST_APPLESS_MAIN(TestSoftwareGlProbe)
#include "tst_softwareglprobe.moc"
