/*
 * Checks the order in which VoiceLocale::choose settles on a voice: the user's exact locale, then
 * the first available one of the same language, then American English, and otherwise none. Each
 * row gives the user's locale, the list on offer and the expected locale name.
 */
#include "voicelocale.h"

#include <QTest>

class TestVoiceLocale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        QTest::addColumn<QLocale>("user");
        QTest::addColumn<QList<QLocale>>("available");
        QTest::addColumn<QString>("chosen");  // empty: none
        const QLocale enGB(QLocale::English, QLocale::UnitedKingdom);
        const QLocale enUS(QLocale::English, QLocale::UnitedStates);
        const QLocale frCA(QLocale::French, QLocale::Canada);
        const QLocale frFR(QLocale::French, QLocale::France);
        const QLocale de(QLocale::German, QLocale::Germany);
        // fr_CA comes first in the list, so taking the first French voice would be wrong here; the
        // exact region wins.
        QTest::newRow("the user's own region") << frFR << QList<QLocale>{frCA, enUS, frFR} << QStringLiteral("fr_FR");
        QTest::newRow("only another region of the language")
            << QLocale(QLocale::French, QLocale::Switzerland) << QList<QLocale>{enUS, frCA} << QStringLiteral("fr_CA");
        QTest::newRow("the first region in the synthesizer's order")
            << QLocale(QLocale::English, QLocale::Australia) << QList<QLocale>{enGB, enUS} << QStringLiteral("en_GB");
        // en_GB comes before en_US, so the fallback has to look for American English itself and
        // not for the first English voice.
        QTest::newRow("no voice of the language: American English")
            << de << QList<QLocale>{frFR, enGB, enUS} << QStringLiteral("en_US");
        // QLocale::c() reports its language as C, not English, so it needs treating as English to
        // get past the German voice.
        QTest::newRow("the C locale speaks English")
            << QLocale::c() << QList<QLocale>{de, enGB} << QStringLiteral("en_GB");
        // British English alone does not serve as the fallback for a German user.
        QTest::newRow("nothing that fits") << de << QList<QLocale>{frFR, enGB} << QString();
    }
    void choose()
    {
        QFETCH(QLocale, user);
        QFETCH(QList<QLocale>, available);
        QFETCH(QString, chosen);
        const std::optional<QLocale> locale = VoiceLocale::choose(user, available);
        QCOMPARE(locale ? locale->name() : QString(), chosen);
    }
};

QTEST_GUILESS_MAIN(TestVoiceLocale)
#include "tst_voicelocale.moc"
