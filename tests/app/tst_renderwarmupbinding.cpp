#include "chatthread.h"
#include "markdownrenderer.h"
#include "offlinedefaults.h"
#include "renderwarmup.h"
#include "renderwarmupbinding.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <memory>

namespace {
ChatThread chatWithAnswer(const QString &answer)
{
    ChatThread thread = ChatThread::make();
    thread.messages << StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Where is it?"))
                    << StoredMessage::make(StoredMessage::Role::Assistant, answer);
    return thread;
}

// Warms the cache for `thread` on a thread of its own, as the chat store's loader does.
void warmOnWorker(const ChatThread &thread)
{
    std::unique_ptr<QThread> worker(QThread::create([thread] { warmRenderCache(thread); }));
    worker->start();
    QVERIFY(worker->wait(10000));
}
}  // namespace

// The warm-up the application registers with the chat store, and the ERP address it renders with.
class TestRenderWarmUpBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings store asks for the price feed, which reads the standard defaults.
        keepOffline(UserDefaults::standard());
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("Velnora.conf")));
        keepOffline(*m_defaults);
        m_settings = std::make_unique<SettingsStore>(*m_defaults);
    }

    void theWorkerRendersWithTheCurrentAddress()
    {
        RenderWarmUpBinding binding(*m_settings);
        m_settings->setFrappeBaseURL(QStringLiteral("https://erp.example.test"));
        QCOMPARE(binding.options().erpBaseUrl, QStringLiteral("https://erp.example.test"));

        const QString answer = QStringLiteral("Ticket HD-%1 is open.").arg(QUuid::createUuid().toString(QUuid::Id128));
        const int before = renderCacheCount();
        warmOnWorker(chatWithAnswer(answer));
        const int warmed = renderCacheCount();
        QVERIFY(warmed > before);

        // The answer view asks with the same settings: the cache has it.
        renderMarkdown(answer, RenderOptions{QStringLiteral("https://erp.example.test")});
        QCOMPARE(renderCacheCount(), warmed);
        // Any other address is another rendering.
        renderMarkdown(answer, RenderOptions{});
        QCOMPARE(renderCacheCount(), warmed + 1);

        // A later change reaches the next warm-up.
        m_settings->setFrappeBaseURL(QStringLiteral("https://desk.example.test"));
        const QString next = QStringLiteral("Ticket HD-%1 is closed.").arg(QUuid::createUuid().toString(QUuid::Id128));
        warmOnWorker(chatWithAnswer(next));
        const int rewarmed = renderCacheCount();
        renderMarkdown(next, RenderOptions{QStringLiteral("https://desk.example.test")});
        QCOMPARE(renderCacheCount(), rewarmed);
    }

    void nothingIsWarmedOnceTheBindingIsGone()
    {
        {
            RenderWarmUpBinding binding(*m_settings);
        }
        const int before = renderCacheCount();
        warmOnWorker(chatWithAnswer(QStringLiteral("Unseen %1").arg(QUuid::createUuid().toString())));
        QCOMPARE(renderCacheCount(), before);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
};

QTEST_GUILESS_MAIN(TestRenderWarmUpBinding)
#include "tst_renderwarmupbinding.moc"
