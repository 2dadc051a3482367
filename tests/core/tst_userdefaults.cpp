/*
 * Writes a table of typed samples to the standard defaults path from a child copy of this program,
 * lets the child kill itself, then compares what the parent reads back from that path. The same
 * table drives both sides: write() and read() choose the typed accessor by kind, and each test row
 * carries an index into it. main() decides which role the executable plays. initTestCase() must
 * run the child first, since the read-back rows depend on the file it leaves. The other tests use
 * temporary files of their own.
 */
#include "userdefaults.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

// The defaults file outlives the process that wrote it: values are read back by a fresh process
// (INI keeps no types, so a number, a Boolean or a short list returns as text), and a process
// killed right after its last write loses nothing.
namespace {

// A new kind needs a case in both write() and read(), as neither switch has a default.
enum class Kind { text, boolean, integer, number, list, data, date };

struct Sample {
    QString key;
    Kind kind;
    QVariant value;
};

const QList<Sample> &samples()
{
    // Keys must stay unique: the child writes all samples to one file, so a repeated key would
    // overwrite the earlier value. The empty text, the empty list and the list of one empty
    // element are separate samples because they are easily confused once stored as text; 1 << 40
    // does not fit in 32 bits.
    static const QList<Sample> all{
        {QStringLiteral("text"), Kind::text, QStringLiteral("llama3:8b")},
        {QStringLiteral("emptyText"), Kind::text, QString(QLatin1String(""))},
        {QStringLiteral("awkwardText"), Kind::text, QStringLiteral("@a, \"b\"\n=c; é✓ \\ [x]")},
        {QStringLiteral("numericText"), Kind::text, QStringLiteral("4096")},
        {QStringLiteral("yes"), Kind::boolean, true},
        {QStringLiteral("no"), Kind::boolean, false},
        {QStringLiteral("big"), Kind::integer, qint64(1) << 40},
        {QStringLiteral("negative"), Kind::integer, qint64(-17)},
        {QStringLiteral("fraction"), Kind::number, 0.1},
        {QStringLiteral("tiny"), Kind::number, 1.5e-9},
        {QStringLiteral("emptyList"), Kind::list, QStringList{}},
        {QStringLiteral("oneElement"), Kind::list, QStringList{QStringLiteral("/home/me/skills")}},
        {QStringLiteral("oneEmptyElement"), Kind::list, QStringList{QString(QLatin1String(""))}},
        {QStringLiteral("severalElements"), Kind::list,
         QStringList{QStringLiteral("a,b"), QStringLiteral("c \"d\""), QString(QLatin1String("")),
                     QStringLiteral("@e")}},
        {QStringLiteral("remoteModelPricing.v1"), Kind::data,
         QByteArray("{\"updated\":\"2026-01-01\",\n \"models\":{\"x\":{\"inputPer1M\":1}}}\n\x01\xff@")},
        {QStringLiteral("Velnora.when"), Kind::date,
         QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone::utc())},
    };
    return all;
}

void write(UserDefaults &defaults, const Sample &sample)
{
    switch (sample.kind) {
    case Kind::text:
        defaults.setString(sample.key, sample.value.toString());
        break;
    case Kind::boolean:
        defaults.setBoolean(sample.key, sample.value.toBool());
        break;
    case Kind::integer:
        defaults.setInteger(sample.key, sample.value.toLongLong());
        break;
    case Kind::number:
        defaults.setNumber(sample.key, sample.value.toDouble());
        break;
    case Kind::list:
        defaults.setStringList(sample.key, sample.value.toStringList());
        break;
    case Kind::data:
        defaults.setData(sample.key, sample.value.toByteArray());
        break;
    case Kind::date:
        defaults.setDate(sample.key, sample.value.toDateTime());
        break;
    }
}

QVariant read(const UserDefaults &defaults, const Sample &sample)
{
    // An absent optional becomes an invalid QVariant, so a missing value stays distinct from an
    // empty one, which arrives as a valid QVariant.
    const auto wrap = [](const auto &optional) { return optional ? QVariant::fromValue(*optional) : QVariant(); };
    switch (sample.kind) {
    case Kind::text:
        return wrap(defaults.string(sample.key));
    case Kind::boolean:
        return wrap(defaults.boolean(sample.key));
    case Kind::integer:
        return wrap(defaults.integer(sample.key));
    case Kind::number:
        return wrap(defaults.number(sample.key));
    case Kind::list:
        return wrap(defaults.stringList(sample.key));
    case Kind::data:
        return wrap(defaults.data(sample.key));
    case Kind::date:
        return wrap(defaults.date(sample.key));
    }
    return {};
}

// In the child: write every sample, then die at once, with no chance to flush anything.
[[noreturn]] void writeSamplesAndDie()
{
    UserDefaults defaults(UserDefaults::standardFilePath());
    for (const Sample &sample : samples())
        write(defaults, sample);
    // SIGKILL cannot be caught, so the destructor of defaults does not run; what the parent finds
    // was written by the setters themselves.
    std::raise(SIGKILL);
    // raise() is not declared as non-returning, and returning from a [[noreturn]] function would
    // be undefined behaviour.
    std::abort();
}

}  // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Comes before the child starts, so a path outside the configured directory stops the run
        // before the samples are written there.
        QCOMPARE(UserDefaults::standardFilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velnora/Velnora.conf"));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-and-die")});
        QVERIFY(child.waitForFinished(30000));
        // Qt reports a process ended by a signal as CrashExit; a child that exited normally fails
        // here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    void valuesComeBackInAFreshProcess_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < samples().size(); ++i)
            QTest::newRow(qPrintable(samples().at(i).key)) << i;
    }

    void valuesComeBackInAFreshProcess()
    {
        QFETCH(int, index);
        const Sample &sample = samples().at(index);
        UserDefaults defaults(UserDefaults::standardFilePath());
        QVERIFY(defaults.contains(sample.key));
        const QVariant got = read(defaults, sample);
        // The key is known to exist by now, so an invalid result means that the stored text could
        // not be turned back into its type.
        QVERIFY2(got.isValid(), "the reader gave nothing back");
        // QCOMPARE on two doubles is a relative, fuzzy comparison, so a tiny difference from the
        // trip through text is accepted.
        if (sample.kind == Kind::number)
            QCOMPARE(got.toDouble(), sample.value.toDouble());
        else
            QCOMPARE(got, sample.value);
    }

    void missingOrUnreadableValuesAreAbsent()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        QVERIFY(!defaults.string(QStringLiteral("nothing")));
        QVERIFY(!defaults.boolean(QStringLiteral("nothing")));
        QVERIFY(!defaults.integer(QStringLiteral("nothing")));
        QVERIFY(!defaults.stringList(QStringLiteral("nothing")));
        QVERIFY(!defaults.data(QStringLiteral("nothing")));
        QVERIFY(!defaults.date(QStringLiteral("nothing")));

        // A value that is present but does not parse as the requested type reads as absent, not as
        // false or 0.
        defaults.setString(QStringLiteral("word"), QStringLiteral("maybe"));
        QVERIFY(!defaults.boolean(QStringLiteral("word")));
        QVERIFY(!defaults.integer(QStringLiteral("word")));
        QVERIFY(!defaults.number(QStringLiteral("word")));
        QVERIFY(!defaults.date(QStringLiteral("word")));

        QVERIFY(defaults.remove(QStringLiteral("word")));
        QVERIFY(!defaults.contains(QStringLiteral("word")));
    }

    void aFileThatCannotBeParsedIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Velnora.conf"));
        // The section header lacks its closing bracket, and the bytes ff fe are not valid UTF-8.
        const QByteArray original("[General\nclaudeModel=claude-opus-4-6\n\xff\xfe junk\n");
        {
            // Leaving this scope closes the file, so the bytes are on disk before UserDefaults
            // opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        UserDefaults defaults(path);
        QVERIFY(defaults.setString(QStringLiteral("groqModel"), QStringLiteral("gemma2-9b-it")));

        const QStringList aside
            = QDir(dir.path()).entryList({QStringLiteral("Velnora.conf.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);
        // A second object has to get the value from the new file, not from anything the first one
        // holds in memory.
        QCOMPARE(UserDefaults(path).string(QStringLiteral("groqModel")), QStringLiteral("gemma2-9b-it"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Handled before qExec(), which would otherwise try to parse the flag as one of its own
    // options.
    if (argc > 1 && qstrcmp(argv[1], "--write-and-die") == 0)
        writeSamplesAndDie();
    TestUserDefaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdefaults.moc"
