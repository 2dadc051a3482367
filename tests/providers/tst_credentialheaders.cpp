/*
 * Feeds the hosted clients credentials with characters that do not belong in a header and checks
 * that they refuse them before sending. Each row names a client, a credential and the name the
 * error must use; makeClient() puts the credential into the key or the proxy token, and the stream
 * must then consist of a setup error alone. The last test is the counterpart: a key outside ASCII
 * but within Latin-1 has to go through unchanged.
 */
#include "claudeservice.h"
#include "fakehttpserver.h"
#include "geminiservice.h"
#include "openaicompatibleservice.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QNetworkProxy>
#include <QtTest>

#include <functional>

// Every hosted client puts its key or the workspace token into a header. One that a header cannot
// carry ends the stream at once with an error that names it, and nothing reaches the server.
namespace {

enum class Client { claude, claudeViaProxy, openAI, groq, gemini, geminiViaProxy };

// For the two proxy cases the API key is a well-formed constant, so the token is the only value
// that can cause the refusal.
AIServicePtr makeClient(Client client, const QString &credential, const QString &base)
{
    // The proxy base is the fake server as well, so a request sent by either route would be
    // recorded there.
    const std::optional<ProxyOverride> proxy = ProxyOverride{base, credential};
    switch (client) {
    case Client::claude:
        return std::make_shared<ClaudeService>(credential, QStringLiteral("m"), QStringLiteral("m"), std::nullopt,
                                               base);
    case Client::claudeViaProxy:
        return std::make_shared<ClaudeService>(QStringLiteral("sk-fine"), QStringLiteral("m"), QStringLiteral("m"),
                                               proxy, base);
    case Client::openAI:
        return std::make_shared<OpenAICompatibleService>(credential, base, QStringLiteral("m"), QStringLiteral("m"),
                                                         ProviderTimeouts{}, QStringLiteral("OpenAI API key"));
    // One class serves both OpenAI and Groq; only the last argument tells them apart, and the
    // error text has to repeat it.
    case Client::groq:
        return std::make_shared<OpenAICompatibleService>(credential, base, QStringLiteral("m"), QStringLiteral("m"),
                                                         ProviderTimeouts{}, QStringLiteral("Groq API key"));
    case Client::gemini:
        return std::make_shared<GeminiService>(credential, QStringLiteral("m"), QStringLiteral("m"), std::nullopt,
                                               base);
    case Client::geminiViaProxy:
        return std::make_shared<GeminiService>(QStringLiteral("AIza-fine"), QStringLiteral("m"), QStringLiteral("m"),
                                               proxy, base);
    }
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Client)

class TestCredentialHeaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void credentialsNoHeaderCanCarrySendNothing_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("name");
        const QString proxyToken = QStringLiteral("workspace proxy token");
        // CR LF would end the header line, and the rest of the key would be read as a header of
        // its own.
        QTest::newRow("Claude key injecting a header")
            << Client::claude << QStringLiteral("sk-ant\r\nX-Injected: 1") << QStringLiteral("Claude API key");
        QTest::newRow("Claude proxy token with a line feed")
            << Client::claudeViaProxy << QStringLiteral("ws-token\n") << proxyToken;
        QTest::newRow("OpenAI key pasted with a line break")
            << Client::openAI << QStringLiteral("sk-proj\n") << QStringLiteral("OpenAI API key");
        // U+0085 fits into one Latin-1 byte but is a control character, so a check for the Latin-1
        // range alone would let it pass.
        QTest::newRow("Groq key with a C1 control")
            << Client::groq << QString::fromUtf8("gsk\u0085x") << QStringLiteral("Groq API key");
        // U+2028 lies above U+00FF and has no Latin-1 byte at all.
        QTest::newRow("Gemini key beyond Latin-1")
            << Client::gemini << QString::fromUtf8("AIza\u2028") << QStringLiteral("Gemini API key");
        QTest::newRow("Gemini proxy token with DEL")
            << Client::geminiViaProxy << QStringLiteral("tok\x7f") << proxyToken;
    }
    void credentialsNoHeaderCanCarrySendNothing()
    {
        QFETCH(Client, client);
        QFETCH(QString, credential);
        QFETCH(QString, name);
        FakeHttpServer server;
        const AIServicePtr service = makeClient(client, credential, server.baseUrl());
        const ConsumedStream got = readAll(service->stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error setup")});
        // The space after the name makes sure that the name ends there and is not just the start
        // of a longer one.
        QVERIFY2(got.errorDescription.startsWith(QStringLiteral("The ") + name + QLatin1Char(' ')),
                 qPrintable(got.errorDescription));
        // Trimmed, because a message could show the credential without its line break:
        // "ws-token\n" is searched for as "ws-token".
        QVERIFY(!got.errorDescription.contains(credential.trimmed()));
        QCOMPARE(server.requests().size(), 0);
    }

    // Latin-1 is what a header holds: such a key goes out byte for byte.
    void aLatinOneKeyIsSentAsItIs()
    {
        FakeHttpServer server;
        server.enqueue(
            Transcripts::response(QStringLiteral("providers/openai/plain-text"), Transcripts::Chunking::Whole));
        const AIServicePtr service = makeClient(Client::openAI, QString::fromUtf8("sk-café"), server.baseUrl());
        const ConsumedStream got = readAll(service->stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.ending, QStringLiteral("end"));
        QCOMPARE(server.requests().size(), 1);
        // The é is U+00E9 and must arrive as the single byte E9, not as the two bytes C3 A9 of
        // UTF-8.
        QCOMPARE(server.requests().first().header("Authorization"), QByteArray("Bearer sk-caf\xe9"));
    }
};

QTEST_GUILESS_MAIN(TestCredentialHeaders)
#include "tst_credentialheaders.moc"
