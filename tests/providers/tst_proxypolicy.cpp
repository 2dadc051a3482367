/*
 * Checks which base addresses isUsableProxyBase accepts, one address per row. The accepted rows
 * are https with a host, and plain http where the host is the local machine.
 */
#include "proxyoverride.h"

#include <QtTest>

class TestProxyPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usableBases_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << QStringLiteral("https://proxy.example.com") << true;
        QTest::newRow("https with a path and port") << QStringLiteral("https://proxy.example.com:8443/team/") << true;
        // Scheme and host are case-insensitive in a URL, so capitals must not change the answer.
        QTest::newRow("scheme and host in capitals") << QStringLiteral("HTTPS://Proxy.Example.com") << true;
        QTest::newRow("http to 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080") << true;
        QTest::newRow("http to another loopback address") << QStringLiteral("http://127.4.5.6") << true;
        QTest::newRow("http to localhost") << QStringLiteral("http://localhost:3000/v1") << true;
        QTest::newRow("http to ::1") << QStringLiteral("http://[::1]:9000") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("no scheme") << QStringLiteral("proxy.example.com") << false;
        QTest::newRow("a path only") << QStringLiteral("/anthropic") << false;
        QTest::newRow("http to a remote host") << QStringLiteral("http://proxy.example.com") << false;
        // A check on how the host begins would let this remote name through; the whole host has to
        // match.
        QTest::newRow("http to a name that starts with localhost")
            << QStringLiteral("http://localhost.example.com") << false;
        // A private address is still another machine, so plain http to it is refused like any
        // remote host.
        QTest::newRow("http to a private address") << QStringLiteral("http://192.168.1.10") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://proxy.example.com") << false;
        QTest::newRow("file URL") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("https without a host") << QStringLiteral("https://") << false;
        // The space makes the host invalid, so the https scheme alone is not enough.
        QTest::newRow("not a URL") << QStringLiteral("https://exa mple.com") << false;
    }
    void usableBases()
    {
        QFETCH(QString, base);
        QFETCH(bool, usable);
        QCOMPARE(isUsableProxyBase(base), usable);
    }
};

QTEST_GUILESS_MAIN(TestProxyPolicy)
#include "tst_proxypolicy.moc"
