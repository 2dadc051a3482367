#include "apppaths.h"
#include "chatthread.h"
#include "desktopprobe.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "knowledgebase.h"
#include "threadindexentry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace DesktopProbe;

namespace {

bool clickAt(const QPoint &at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})
        && xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

QImage grab(const QRect &area)
{
    return grabScreen(area, QStringLiteral("velnora-sources-screen.png"));
}

void save(const QImage &image, const char *name)
{
    QVERIFY(image.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
}

}  // namespace

// The sources under a stored answer in the real program: the pills, a click that opens the cited
// file inside the panel at the cited line, a citation out of the notes refused, and Escape.
class TestSourcesProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeReturningUserSettings());
        const QString notes = QDir::home().filePath(QStringLiteral("Notes"));
        QVERIFY(QDir().mkpath(notes + QStringLiteral("/projects")));
        QFile plan(notes + QStringLiteral("/projects/plan.md"));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 80; ++i)
            plan.write(i == 42 ? "The budget doubles in spring.\n"
                               : "Step " + QByteArray::number(i) + " of the plan.\n");
        plan.close();

        KnowledgeBase base;
        base.id = QUuid::createUuid();
        base.name = QStringLiteral("Notes");
        base.rootURL = notes;
        base.sourcePath = QStringLiteral("Notes");
        base.createdAt = QDateTime::currentDateTimeUtc();
        QVERIFY(AppPaths::ensureFolder(AppPaths::root() + QStringLiteral("/knowledge")));
        JsonWriter::writeFileNow(AppPaths::root() + QStringLiteral("/knowledge/index.json"),
                                 JsonCoding::encode(toJson(QList<KnowledgeBase>{base})));

        ChatThread chat = ChatThread::make();
        chat.title = QStringLiteral("Spring budget");
        chat.messages.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("What happens in spring?")));
        StoredMessage answer
            = StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("The budget doubles in spring."));
        Grounding grounding;
        grounding.citations = {{base.sourceId(), QStringLiteral("projects/plan.md"), 42, true},
                               {base.sourceId(), QStringLiteral("../../.ssh/id_rsa"), 1, false},
                               {QString(), QStringLiteral("elsewhere.md"), std::nullopt, false}};
        grounding.unverifiedQuotes = {QStringLiteral("and the team grows by two")};
        answer.grounding = grounding;
        chat.messages.append(answer);
        JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), JsonCoding::encode(toJson(chat)));
        JsonWriter::writeFileNow(AppPaths::threadIndexFile(),
                                 JsonCoding::encode(toJson(QList<ThreadIndexEntry>{ThreadIndexEntry::of(chat)})));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_app.start());
    }

    void aPillOpensTheCitedLineAndEscapeClosesIt()
    {
        showPanel();
        // The newest chat, the one stored.
        QVERIFY(key(QStringLiteral("ctrl+1")));
        QVERIFY2(waitUntil([this] { return orangeIn(grab(m_frame)) > 20; }, 15000), "no unverified pill");
        QTest::qWait(300);
        const QImage sources = grab(m_frame);
        save(sources, "sources");
        const QRect pills = pillRow(sources);
        QVERIFY2(!pills.isEmpty(), "no pill row");

        // The first pill, the verified one, after the answer's bar and indent.
        QVERIFY(clickAt(m_frame.topLeft() + QPoint(60, pills.center().y())));
        if (!waitUntil([this] { return previewShown(); }, 15000)) {
            save(grab(m_frame), "preview-missing");
            QFAIL("no preview");
        }
        QTest::qWait(600);
        const QImage preview = grab(m_frame);
        save(preview, "preview");
        // The tinted cited row lies about the middle of the list.
        const int tinted = tintedRow(preview);
        QVERIFY2(tinted > m_frame.height() / 3 && tinted < m_frame.height() * 2 / 3,
                 qPrintable(QStringLiteral("cited row at %1 of %2").arg(tinted).arg(m_frame.height())));

        // Escape closes the preview first, and the panel stays.
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY2(waitUntil([this] { return !previewShown(); }, 10000), "the preview stayed");
        QVERIFY(panelShown());

        // The citation that climbs out of the notes opens nothing but its reason. The pointer
        // leaves the first pill first, so that its tool tip covers nothing.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(m_frame.center().x()),
                         QString::number(m_frame.center().y() + 60)}));
        QTest::qWait(800);
        const QImage again = grab(m_frame);
        const QRect row = pillRow(again);
        const int second = secondPillLeft(again, row);
        QVERIFY2(second > 0, "no second pill");
        QVERIFY(clickAt(m_frame.topLeft() + QPoint(second + 20, row.center().y())));
        if (!waitUntil([this] { return previewShown(); }, 15000)) {
            save(grab(m_frame), "preview-missing");
            QFAIL("no preview of the refused path");
        }
        QTest::qWait(600);
        save(grab(m_frame), "preview-refused");
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(waitUntil([this] { return !previewShown(); }, 10000));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY2(waitUntil([] { return !panelShown(); }, 10000), "Escape left the panel");
    }

    void cleanupTestCase()
    {
        m_app.stop();
    }

private:
    void showPanel()
    {
        QVERIFY(showPanelByShortcut(&m_frame));
    }

    static bool isOrange(const QColor &c)
    {
        return c.red() > 150 && c.green() > 70 && c.green() < 160 && c.blue() < 90;
    }

    static int orangeIn(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                count += isOrange(image.pixelColor(x, y));
        return count;
    }

    // The band of the first orange pixels from the top: the unverified pills' row.
    static QRect pillRow(const QImage &image)
    {
        for (int y = 50; y < image.height(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x) {
                if (isOrange(image.pixelColor(x, y)))
                    return QRect(0, y - 6, image.width(), 18);
            }
        }
        return {};
    }

    // Where the first orange text of the row starts, less the icon and padding.
    static int secondPillLeft(const QImage &image, const QRect &row)
    {
        for (int x = 0; x < image.width(); ++x) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                if (isOrange(image.pixelColor(x, y)))
                    return x - 8;
            }
        }
        return -1;
    }

    // The preview covers the question's bubble at the top right.
    bool previewShown()
    {
        const QImage shot = grab(m_frame);
        return !shot.isNull() && shot.pixelColor(shot.width() - 30, 72).lightness() < 20;
    }

    // The middle of the accent-tinted row, or -1.
    static int tintedRow(const QImage &image)
    {
        int first = -1, last = -1;
        for (int y = 60; y < image.height(); ++y) {
            const QColor c = image.pixelColor(image.width() - 40, y);
            if (c.red() > c.green() + 12 && c.red() > c.blue() + 8 && c.red() > 30) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return first < 0 ? -1 : (first + last) / 2;
    }

    AppProcess m_app;
    QRect m_frame;
};

QTEST_MAIN(TestSourcesProcess)
#include "tst_sourcesprocess.moc"
