/*
 * Launches an AppDelegate against a scripted HTTP server and drives its settings window with mouse
 * and key events, then checks both what the page shows and what reached the settings, the disk and
 * the server. The test slots form one story: Qt Test runs them in declaration order, and each
 * starts from the page, the chosen model and the store the one before left, so they can't be
 * reordered or run singly. Requests end in reply(), which reads m_models, so a slot changes what
 * the server has by changing that list. Lookups go through item(), and clicks through reveal() and
 * click().
 */
#include "appbusservice.h"
#include "appdelegate.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "hubsearch.h"
#include "modelcatalogue.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "pricingstore.h"
#include "quickitems.h"
#include "settingsstore.h"
#include "statusitem.h"
#include "userdefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <sys/time.h>

#include <memory>

namespace {

const QString kPulled = QStringLiteral("gemma3:4b");

// Any value that is neither an array nor an object comes out as {}, since toObject() then yields
// an empty object. Compact form has no line breaks, which line() relies on to put one object on
// one line.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Blob file names have a dash after sha256, while the manifest in initTestCase writes the same
// digest with a colon. The letter passed here must match the manifest's for a blob to count as
// referenced.
QString digest(char c)
{
    return QStringLiteral("sha256-") + QString(64, QLatin1Char(c));
}

// A file last changed an hour ago; `size` bytes, sparse.
bool writeOld(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Growing the file through resize() sets its length without writing the content, so a 70 MB
    // blob costs next to no disk. With the default of -1 the file keeps just the bytes written.
    if (size >= 0 && !file.resize(size))
        return false;
    // Closed before the times are set, because a later flush of buffered bytes would move the
    // modification time back to now.
    file.close();
    timeval times[2];
    times[0] = times[1] = timeval{time_t(QDateTime::currentSecsSinceEpoch() - 3600), 0};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

QAction *menuAction(StatusItem *item, const QString &text)
{
    // Rebuilt first so that the search sees the entries as they are now. The text must match
    // exactly, including the single ellipsis character in "Settings…".
    item->rebuildMenu();
    for (QAction *action : item->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QPoint center(QQuickItem *item)
{
    // Scene coordinates are the window's coordinates, which is what QTest::mouseClick expects.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

}  // namespace

// The local-model setup in the real application on a private desktop: the local server and the
// model hub are played on loopback, the server's model store is a fixture in the test's home.
// The server is down first, then up; a suggested model is downloaded while the pane is left and
// opened again, the hub is searched, and the leftovers of the store are cleaned up.
class TestLocalModelsProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Keeps requests to the loopback server from being sent through a proxy configured on the
        // machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_server.isListening());
        m_server.setResponder([this](const RecordedRequest &request) { return reply(request); });

        // The store: one installed model, and an orphan of 60 MB an earlier pull left behind.
        QVERIFY(m_store.isValid());
        // Set before the delegate is created, as are the preferences below, so that the
        // application finds them in place from its first read.
        qputenv("OLLAMA_MODELS", QFile::encodeName(m_store.path()));
        // The manifest refers to blobs a and b, one as config and one as layer. Blob c is named
        // nowhere, which is what makes it the orphan.
        const QJsonObject manifest{{"config", QJsonObject{{"digest", "sha256:" + QString(64, 'a')}}},
                                   {"layers", QJsonArray{QJsonObject{{"digest", "sha256:" + QString(64, 'b')}}}}};
        QVERIFY(writeOld(m_store.filePath("manifests/registry.ollama.ai/library/qwen3/8b"), json(manifest)));
        QVERIFY(writeOld(m_store.filePath("blobs/") + digest('a'), "{}"));
        QVERIFY(writeOld(m_store.filePath("blobs/") + digest('b'), "weights", 70'000'000));
        QVERIFY(writeOld(m_store.filePath("blobs/") + digest('c'), "left behind", 60'000'000));

        UserDefaults &defaults = UserDefaults::standard();
        defaults.setBoolean(OnboardingViewModel::completedKey, true);
        defaults.setString(PricingStore::feedBaseURLKey, QString());
        for (AIBackend backend : allAIBackends())
            defaults.setString(ModelCatalogue::baseURLKey(backend), QString());
        // The hub address points at the running server from the start, whereas the model server's
        // address stays on a closed port until the second test changes it.
        defaults.setString(HubSearch::baseURLKey, m_server.baseUrl());
        // Nothing listens here: the server is not running yet.
        defaults.setString(QStringLiteral("ollamaBaseURL"),
                           QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));

        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    void aServerThatIsDownShowsHowToStartIt()
    {
        QVERIFY(openAIPage());
        QCOMPARE(settings().selectedBackend(), AIBackend::ollama);
        QTRY_VERIFY_WITH_TIMEOUT(visible("ollamaDownCard"), 15000);
        QVERIFY(!visible("ollamaModels"));
        QVERIFY(shoot("local-models-down"));
    }

    void aRunningServerListsItsModelsForTheChoice()
    {
        settings().setOllamaBaseURL(m_server.baseUrl());
        // The click is what the test uses to have the server looked up again after the address
        // changed.
        QVERIFY(click(item("recheck")));
        QTRY_VERIFY_WITH_TIMEOUT(visible("ollamaModels"), 15000);
        QVERIFY(!visible("ollamaDownCard"));
        QQuickItem *picker = item("activeModelPicker");
        QTRY_VERIFY(picker && picker->isVisible());
        QTRY_COMPARE(picker->property("count").toInt(), 2);
        // No model was picked yet, so the choice is expected to fall on gemma3:1b, the first entry
        // of m_models.
        QTRY_COMPARE(settings().ollamaModel(), QStringLiteral("gemma3:1b"));
        QCOMPARE(item("memoryLine")->property("text").toString().left(14), QStringLiteral("Add a model \u2014 "));

        QVERIFY(reveal(picker) && click(picker));
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("opened").toBool());
        // One step down from gemma3:1b reaches qwen3:8b, the second entry. This holds only while
        // the list has that order and the first entry is current.
        QTest::keyClick(&panel(), Qt::Key_Down);
        QTest::keyClick(&panel(), Qt::Key_Return);
        QTRY_COMPARE(settings().ollamaModel(), QStringLiteral("qwen3:8b"));
        QTRY_VERIFY(settingsFileHas("ollamaModel=qwen3:8b"));
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("qwen3:8b"));
        // The leftover of the store is offered while no pull runs.
        QTRY_VERIFY_WITH_TIMEOUT(visible("leftoverCard"), 15000);
    }

    void aDownloadShowsItsProgressWhereverThePaneIsOpened()
    {
        // The first status line goes out at once, and each held part waits for its own release().
        // The three releases in this test thus step the pull to 25%, to 99% and to success, with
        // time to look at the page in between.
        m_server.enqueue(
            QStringLiteral("/api/pull"),
            FakeResponse::stream({line({{"status", "pulling manifest"}})}, 0, "application/x-ndjson")
                .thenHeld(line({{"status", "pulling 6a0746a1ec1a"},
                                {"digest", "sha256:6a07"},
                                {"total", 3543000000.0},
                                {"completed", 885750000.0}}))
                .thenHeld(
                    line({{"status", "pulling 6a0746a1ec1a"}, {"total", 3543000000.0}, {"completed", 3507570000.0}}))
                .thenHeld(line({{"status", "success"}})));
        QQuickItem *row = item(("suggested." + kPulled).toLatin1());
        QVERIFY(row);
        QVERIFY(reveal(row) && click(findItem(row, QLatin1String("download"))));
        QTRY_VERIFY(findItem(row, QLatin1String("pullBusy"))->isVisible());
        QTRY_VERIFY(!visible("leftoverCard"));
        // Waiting until the server holds a part ensures that release() has something to let go;
        // the same wait stands before each release below.
        QTRY_COMPARE(m_server.heldCount(), 1);
        m_server.release();
        // 885750000 of 3543000000 bytes is exactly a quarter.
        QTRY_COMPARE(percent(row), QStringLiteral("25%"));

        // Another page and back: the pane is made anew and shows the same pull.
        QVERIFY(click(item("sidebar.General")));
        // Leaving the page destroys its items, so the old row pointer is dead from here on and is
        // looked up again after the return.
        QTRY_VERIFY(!item("ollamaModels"));
        QVERIFY(click(item("sidebar.AI")));
        QTRY_VERIFY_WITH_TIMEOUT(visible("ollamaModels"), 15000);
        row = item(("suggested." + kPulled).toLatin1());
        QTRY_COMPARE(percent(row), QStringLiteral("25%"));
        QVERIFY(findItem(row, QLatin1String("pullBar"))->isVisible());
        QVERIFY(!visible("leftoverCard"));

        // The hub search, while the pull runs.
        QQuickItem *field = item("hubSearchField");
        QVERIFY(reveal(row) && click(field));
        QTRY_VERIFY(field->hasActiveFocus());
        // The keys come 40 ms apart, and the check of m_hubQueries below demands a single request
        // for the full word, not one per letter.
        for (const char c : QByteArray("qwen"))
            QTest::keyClick(&panel(), c, Qt::NoModifier, 40);
        // This result is expected last on the page, so once it exists the other two are looked up
        // without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(item("hubResult.acme/Qwen-405B-GGUF"), 15000);
        QQuickItem *fits = item("hubResult.acme/Qwen2.5-7B-Instruct-GGUF");
        QQuickItem *unsized = item("hubResult.acme/qwen-chat-GGUF");
        QQuickItem *tooBig = item("hubResult.acme/Qwen-405B-GGUF");
        QVERIFY(fits && unsized && tooBig);
        // Positions are settled during polish; comparing them earlier could read the rows before
        // they are laid out.
        QVERIFY(QQuickTest::qWaitForPolish(&panel()));
        // The reply lists the three in the opposite order, so a page that merely kept the order
        // received would fail here.
        QVERIFY(fits->mapToScene({0, 0}).y() < unsized->mapToScene({0, 0}).y());
        QVERIFY(unsized->mapToScene({0, 0}).y() < tooBig->mapToScene({0, 0}).y());
        QVERIFY(findItem(fits, QLatin1String("goodFit"))->isVisible());
        QVERIFY(!findItem(unsized, QLatin1String("goodFit"))->isVisible());
        QCOMPARE(findItem(tooBig, QLatin1String("needs"))->property("text").toString(), QStringLiteral("needs ~286GB"));
        QCOMPARE(tooBig->opacity(), 0.55);
        QCOMPARE(m_hubQueries, QStringList{"qwen"});
        QVERIFY(reveal(row, 60));
        QVERIFY(shoot("local-models"));

        QTRY_COMPARE(m_server.heldCount(), 1);
        m_server.release();
        QTRY_COMPARE(percent(row), QStringLiteral("99%"));
        // Sizes are counted in units of 1024³ bytes: 3507570000 gives 3.27 and 3543000000 gives
        // 3.30, so both round to 3.3 although the pull stands at 99%.
        QVERIFY(findItem(row, QLatin1String("transfer"))->property("text").toString().startsWith("3.3 of 3.3 GB"));
        // Added before the success line is released, so that a listing requested right after the
        // pull already contains the new model.
        m_models.append(kPulled);
        QTRY_COMPARE(m_server.heldCount(), 1);
        m_server.release();
        QTRY_VERIFY_WITH_TIMEOUT(findItem(row, QLatin1String("installedMark"))->isVisible(), 15000);
        QTRY_COMPARE(settings().ollamaModel(), kPulled);
        QTRY_COMPARE(item("activeModelPicker")->property("currentText").toString(), kPulled);
    }

    void theLeftoversGoOnCleanUp()
    {
        QTRY_VERIFY_WITH_TIMEOUT(visible("leftoverCard"), 15000);
        // 60,000,000 bytes divided by 1024² is 57.2, shown as 57. The 70 MB blob isn't counted,
        // since the manifest refers to it.
        QCOMPARE(item("leftoverSize")->property("text").toString(),
                 QStringLiteral("57 MB of leftover data from cancelled or failed pulls"));
        QVERIFY(reveal(item("cleanUp")) && click(item("cleanUp")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible("leftoverCard"), 15000);
        QVERIFY(!QFile::exists(m_store.filePath("blobs/") + digest('c')));
        QVERIFY(QFile::exists(m_store.filePath("blobs/") + digest('a')));
        QVERIFY(QFile::exists(m_store.filePath("blobs/") + digest('b')));
    }

private:
    static QByteArray line(const QJsonObject &object)
    {
        return json(object) + '\n';
    }

    // Plays both the model server and the hub, told apart by path alone. The model list is built
    // anew for each request. Paths not handled here give nullopt; /api/pull is one of them and is
    // served from the response queued by the download test.
    std::optional<FakeResponse> reply(const RecordedRequest &request)
    {
        const QString path = request.path();
        if (path == QLatin1String("/"))
            return FakeResponse::reply(200, "Ollama is running", "text/plain");
        if (path == QLatin1String("/api/tags")) {
            QJsonArray list;
            for (const QString &name : m_models)
                list.append(QJsonObject{{"name", name}});
            return FakeResponse::reply(200, json(QJsonObject{{"models", list}}));
        }
        if (path == QLatin1String("/api/show"))
            return FakeResponse::reply(200, json(QJsonObject{{"capabilities", QJsonArray{"completion", "tools"}}}));
        if (path == QLatin1String("/api/models")) {
            m_hubQueries.append(request.query().queryItemValue(QStringLiteral("search")));
            return FakeResponse::reply(
                200,
                json(QJsonArray{
                    QJsonObject{{"id", "acme/Qwen-405B-GGUF"}, {"downloads", 999}},
                    QJsonObject{{"id", "acme/qwen-chat-GGUF"}, {"downloads", 12345}, {"likes", 40}},
                    QJsonObject{{"id", "acme/Qwen2.5-7B-Instruct-GGUF"}, {"downloads", 2345678}, {"likes", 310}},
                }));
        }
        return std::nullopt;
    }

    FloatingPanelController &controller() const
    {
        return *m_delegate->panelController();
    }
    FloatingPanel &panel() const
    {
        return controller().panel();
    }
    SettingsStore &settings() const
    {
        return m_delegate->settingsStore();
    }
    QQuickItem *item(const QByteArray &name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    // A missing item counts as not visible, so a negated check passes both when the item is hidden
    // and when it was never created.
    bool visible(const QByteArray &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Gives an empty string while the row or its text is missing or hidden, so a QTRY_COMPARE on
    // it keeps polling instead of crashing.
    static QString percent(QQuickItem *row)
    {
        QQuickItem *text = row ? findItem(row, QLatin1String("pullPercent")) : nullptr;
        return text && text->isVisible() ? text->property("text").toString() : QString();
    }
    // Reads the file afresh on each call, which shows that a setting was saved and not just held
    // in memory. It is a plain substring search, so a longer value with the same beginning would
    // match too.
    static bool settingsFileHas(const QByteArray &line)
    {
        QFile file(UserDefaults::standard().filePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(line);
    }

    bool openAIPage()
    {
        QAction *action = menuAction(m_delegate->statusItem(), QStringLiteral("Settings…"));
        if (!action)
            return false;
        action->trigger();
        if (!QTest::qWaitFor([this] { return controller().screen() == PanelScreen::Settings && item("sidebar.AI"); },
                             15000))
            return false;
        return click(item("sidebar.AI")) && QTest::qWaitFor([this] { return item("providerCard"); }, 15000);
    }

    // Scrolls the page so that `target` stands `margin` below its top, once the page's layout
    // has taken in what just appeared.
    bool reveal(QQuickItem *target, qreal margin = 80)
    {
        if (!target)
            return false;
        QQuickItem *page = target->parentItem();
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        // Outside a scrolling page there is nothing to move, which counts as success.
        if (!page)
            return true;
        return QTest::qWaitFor(
            [&] {
                if (!QQuickTest::qWaitForPolish(&panel()))
                    return false;
                auto *content = page->property("contentItem").value<QQuickItem *>();
                const qreal inContent = target->mapToItem(content, QPointF()).y();
                // The furthest the page can scroll, kept at 0 or more so that the clamp's bounds
                // stay in order. With content 2000 high and a page of 600 this is 1400; a target
                // at 1900 asks for 1820, gets 1400 and lands 500 below the top.
                const qreal most = std::max<qreal>(0, page->property("contentHeight").toReal() - page->height());
                page->setProperty("contentY", std::clamp<qreal>(inContent - margin, 0, most));
                const qreal top = target->mapToItem(page, QPointF()).y();
                // Done only when the target lies wholly inside the page; otherwise the position is
                // worked out again on the next poll. A target taller than the page can never pass
                // and fails after five seconds.
                return top >= 0 && top + target->height() <= page->height();
            },
            5000);
    }
    bool click(QQuickItem *target)
    {
        QQuickItem *root = panel().rootObject();
        // Until the root item has the window's size and the layout is polished, the computed
        // centre could miss the target. True means only that the click was sent, so callers wait
        // for its effect themselves.
        if (!target || !QTest::qWaitFor([&] { return root->size() == QSizeF(panel().size()); }, 15000)
            || !QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
        return true;
    }
    bool shoot(const char *name)
    {
        return QQuickTest::qWaitForPolish(&panel())
            && settledPicture(panel()).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    FakeHttpServer m_server;
    QTemporaryDir m_store;
    // Order and count matter: the second test expects two entries, with the first one chosen by
    // default.
    QStringList m_models{"gemma3:1b", "qwen3:8b"};
    QStringList m_hubQueries;
    AppBusService m_bus;
    // Declared after m_bus, whose address it is given, so it would be destroyed first even without
    // the reset in cleanupTestCase.
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestLocalModelsProcess)
#include "tst_localmodelsprocess.moc"
