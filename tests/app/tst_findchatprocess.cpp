#include "apppaths.h"
#include "chatthread.h"
#include "desktopprobe.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "threadindexentry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <optional>

using namespace DesktopProbe;

namespace {

// Stored chats the program finds at its start, newest first, as it would have saved them.
QList<ChatThread> storeChats(const QStringList &titles)
{
    QList<ChatThread> chats;
    QList<ThreadIndexEntry> index;
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-120);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        ChatThread chat = ChatThread::make();
        chat.title = titles.at(i);
        chat.updatedAt = newest.addSecs(-3600 * i);
        chat.createdAt = chat.updatedAt.addSecs(-60);
        chat.messages.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("About ") + titles.at(i)));
        chat.messages.append(StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("Noted.")));
        JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), JsonCoding::encode(toJson(chat)));
        index.append(ThreadIndexEntry::of(chat));
        chats.append(chat);
    }
    JsonWriter::writeFileNow(AppPaths::threadIndexFile(), JsonCoding::encode(toJson(index)));
    return chats;
}

// The title in a chat's file; none once the file is gone.
std::optional<QString> storedTitle(const ChatThread &chat)
{
    QFile file(AppPaths::threadFile(chat.id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("title")).toString();
}

bool clickAt(const QPoint &at, int clicks = 1)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})
        && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

}  // namespace

// Finding past chats in the real program as a person does: the chat picker under the title, a
// window of its own; renaming from the title; the sidebar's delete control.
class TestFindChatProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeReturningUserSettings());
        m_chats = storeChats(
            {QStringLiteral("Garden plans"), QStringLiteral("Budget review"), QStringLiteral("Trip to Rome")});
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_app.start());
    }

    void thePickerOpensAChatWhichTheTitleThenRenames()
    {
        showPanel();
        QVERIFY(clickAt(title()));
        std::optional<QRect> picker;
        QVERIFY2(waitUntil([&] { return (picker = pickerWindow()).has_value(); }, 10000), "no picker window");
        // Under the title, reaching past the panel's edge where it must.
        QVERIFY2(picker->top() >= m_frame.top() + 20 && picker->top() <= m_frame.top() + 60,
                 qPrintable(QStringLiteral("picker at %1,%2").arg(picker->x()).arg(picker->y())));
        QVERIFY(qAbs(picker->left() - (m_frame.left() + 12)) <= 8);
        // Its rows are painted once it has its content.
        QTest::qWait(300);
        save(grab(m_frame.united(*picker)), "chat-picker-window");

        // The second row, the newest but one.
        QVERIFY(clickAt(QPoint(picker->center().x(), picker->top() + 62 + 44)));
        QVERIFY2(waitUntil([this] { return !pickerWindow(); }, 10000), "the picker stayed");

        // The open chat is the one the title renames.
        QVERIFY(clickAt(title(), 2));
        QTest::qWait(500);
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(type(QStringLiteral("Q3 budget")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY2(waitUntil([this] { return storedTitle(m_chats.at(1)) == QStringLiteral("Q3 budget"); }, 10000),
                 qPrintable(storedTitle(m_chats.at(1)).value_or(QStringLiteral("(no file)"))));

        // Escape in the field cancels the rename and leaves the panel; the next one hides it.
        QVERIFY(clickAt(title(), 2));
        QTest::qWait(500);
        QVERIFY(type(QStringLiteral("zzz")));
        QVERIFY(key(QStringLiteral("Escape")));
        QTest::qWait(500);
        QVERIFY(panelShown());
        QCOMPARE(storedTitle(m_chats.at(1)), QStringLiteral("Q3 budget"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY2(waitUntil([] { return !panelShown(); }, 10000), "Escape left the panel");
    }

    void theSidebarDeletesAChat()
    {
        showPanel();
        // The toolbar's third button of five, counted from the right edge.
        QVERIFY(clickAt(QPoint(m_frame.right() - 80, m_frame.top() + 19)));
        QTest::qWait(500);
        // The third row, under the pointer, shows its delete control at its right end.
        const int row = m_frame.top() + 123;
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(m_frame.left() + 100), QString::number(row)}));
        QTest::qWait(500);
        save(grab(m_frame), "chat-sidebar-window");
        QVERIFY(clickAt(QPoint(m_frame.left() + 214, row)));
        QVERIFY2(waitUntil([this] { return !storedTitle(m_chats.at(2)); }, 10000), "the chat's file stayed");
        QVERIFY(storedTitle(m_chats.at(0)).has_value());
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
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

    // The chat's title in the header, at its left end.
    QPoint title() const
    {
        return QPoint(m_frame.left() + 40, m_frame.top() + 19);
    }

    // The chat picker: a window of the picker's width on screen.
    static std::optional<QRect> pickerWindow()
    {
        for (const XWindow &window : windowTree()) {
            if (window.rect.width() == 260 && window.rect.height() > 60 && isViewable(window))
                return window.rect;
        }
        return std::nullopt;
    }

    static QImage grab(const QRect &area)
    {
        return grabScreen(area, QStringLiteral("velnora-find-chat-screen.png"));
    }

    static void save(const QImage &image, const char *name)
    {
        QVERIFY(image.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    AppProcess m_app;
    QList<ChatThread> m_chats;
    QRect m_frame;
};

QTEST_MAIN(TestFindChatProcess)
#include "tst_findchatprocess.moc"
