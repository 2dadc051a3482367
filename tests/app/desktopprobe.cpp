/*
 * Drives and observes the running program from outside through command-line tools: xwininfo for
 * windows, xdotool for input, import for pictures and gdbus for the session bus. The window checks
 * start from a fresh reading of the window tree, and waitUntil repeats such checks until they hold
 * or time runs out. Other helpers work on files, writing settings before a start and reading back
 * stored chats or searching for secrets. AppProcess ties these together: a start counts once the
 * bus answers and the tray icon is docked, and a stop waits for the icon to go.
 */
#include "desktopprobe.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace DesktopProbe {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(15000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    // Also false when xdotool cannot be started, as execute() then returns a negative code.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The check runs at least once, even with a limit of 0. The clock is read only between checks, so
// a slow check can carry the wait past `ms`. qWait keeps the test's own event loop running
// meanwhile.
bool waitUntil(const std::function<bool()> &check, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}

QList<XWindow> windowTree()
{
    // Takes apart a line such as `     0x1200003 "Notes": ("notes" "Notes")  800x600+4+24
    // +560+240`: the indent of 5 becomes the depth, and the rectangle is 800x600 at 560,240. The
    // first pair of offsets is relative to the parent and is skipped. The class keeps its inner
    // quotes, which is why comparisons elsewhere include them. A window without a name gets an
    // empty one.
    static const QRegularExpression line(QStringLiteral(
        R"re(^(\s*)(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)): \(([^)]*)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re"));
    QList<XWindow> windows;
    const QStringList lines
        = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(QLatin1Char('\n'));
    for (const QString &text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        // Headings and blank lines of the listing do not match.
        if (!m.hasMatch())
            continue;
        windows << XWindow{
            m.captured(2), m.captured(3), m.captured(4),
            QRect(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
            int(m.captured(1).size())};
    }
    return windows;
}

std::optional<QRect> viewableRect(const XWindow &window)
{
    const auto viewable = [&window] {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        return info.contains(QStringLiteral("Map State: IsViewable")) ? std::optional<QString>(info) : std::nullopt;
    };
    // Asked again once viewable: one reading may take the position before the map state.
    if (!viewable())
        return std::nullopt;
    const std::optional<QString> info = viewable();
    if (!info)
        return std::nullopt;
    // Multiline mode lets ^ and $ match at each line of the report. A label that is not found
    // reads as 0.
    const auto field = [&info](const char *name) {
        const QRegularExpression pattern(QStringLiteral("^\\s*%1:\\s+(-?\\d+)$").arg(QLatin1String(name)),
                                         QRegularExpression::MultilineOption);
        return pattern.match(*info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

bool isViewable(const XWindow &window)
{
    return viewableRect(window).has_value();
}

bool panelShown(QRect *rect)
{
    for (const XWindow &window : windowTree()) {
        // The width tells the panel from smaller windows of the same name; trayMenuShown uses the
        // same 500 as its upper bound.
        if (window.name != QStringLiteral("Velnora") || window.rect.width() < 500)
            continue;
        if (const std::optional<QRect> shown = viewableRect(window)) {
            // Written only on success; otherwise the caller's rectangle keeps its old value.
            if (rect)
                *rect = *shown;
            return true;
        }
    }
    return false;
}

std::optional<QRect> trayIcon()
{
    const QList<XWindow> windows = windowTree();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].wmClass != QStringLiteral("\"panel\" \"trayer\""))
            continue;
        // The listing puts a window's descendants right after it with a deeper indent. With
        // trayer's window at 5, lines at 8 or 11 lie inside it, and the next one at 5 or less ends
        // the search.
        for (qsizetype j = i + 1; j < windows.size() && windows[j].depth > windows[i].depth; ++j) {
            if (windows[j].wmClass == QStringLiteral("\"velnora\" \"Velnora\""))
                return windows[j].rect;
        }
    }
    return std::nullopt;
}

bool trayIconDocked()
{
    return trayIcon().has_value();
}

// Our menu's window: smaller than the panel, larger than the icon, and mapped.
bool trayMenuShown()
{
    for (const XWindow &window : windowTree()) {
        if (window.wmClass != QStringLiteral("\"velnora\" \"Velnora\"") || window.rect.width() >= 500
            || window.rect.width() < 60 || window.rect.height() < 40)
            continue;
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id})
                .contains(QStringLiteral("Map State: IsViewable")))
            return true;
    }
    return false;
}

// Opens the tray item's menu with a right click and picks an entry by keyboard.
bool chooseFromTrayMenu(const QStringList &keys)
{
    // The tray host may still be laying its icons out (after a restart, say): aim again if the
    // menu does not come.
    bool shown = false;
    // Each attempt looks the icon up again, since it may have moved, and gives the menu 4 s to
    // come. A missing icon or a failed click ends the attempts at once.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        const std::optional<QRect> icon = trayIcon();
        if (!icon)
            return false;
        if (!xdotool({QStringLiteral("mousemove"), QString::number(icon->center().x()),
                      QString::number(icon->center().y()), QStringLiteral("click"), QStringLiteral("3")}))
            return false;
        shown = waitUntil(trayMenuShown, 4000);
    }
    if (!shown)
        return false;
    // The delay spaces the key presses 150 ms apart. The menu's closing within 10 s is taken as
    // the sign that an entry was picked.
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
    return xdotool(arguments + keys) && waitUntil([] { return !trayMenuShown(); }, 10000);
}

bool startedUp()
{
    QProcess introspect;
    introspect.start(QStringLiteral("gdbus"),
                     {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("app.velnora.Velnora"), QStringLiteral("--object-path"),
                      QStringLiteral("/app/velnora/Velnora")});
    // An exit code of 0 is not enough: the object's description must also mention "Toggle".
    return introspect.waitForFinished(15000) && introspect.exitStatus() == QProcess::NormalExit
        && introspect.exitCode() == 0 && introspect.readAllStandardOutput().contains("Toggle");
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velnora/Velnora.conf");
}

// Takes the whole screen and cuts afterwards, so `area` is in screen coordinates. The file is
// overwritten by each call with the same name, and a failed capture gives a null image.
QImage grabScreen(const QRect &area, const QString &fileName)
{
    const QString path = QDir::home().filePath(fileName);
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}) != 0)
        return {};
    return QImage(path).copy(area);
}

// The shortcut toggles, so the panel must be hidden beforehand. `frame` must not be null, because
// the second wait reads the rectangle that the first one filled in.
bool showPanelByShortcut(QRect *frame)
{
    if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")})
        || !waitUntil([frame] { return panelShown(frame); }, 10000))
        return false;
    return waitUntil(
        [frame] {
            // Being mapped does not mean being painted, so a pixel is sampled at the middle, 30
            // above the lower edge: for an 800x600 frame that is 400,570. A lightness below 60 of
            // 255 counts as the dark backdrop.
            const QImage shot = grabScreen(*frame, QStringLiteral("velnora-panel-screen.png"));
            return !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() - 30).lightness() < 60;
        },
        10000);
}

bool writeReturningUserSettings()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Velnora.hasCompletedOnboarding"), true);
    settings.setValue(QStringLiteral("modelHubBaseURL"), QString());
    for (const char *backend : {"Claude", "OpenAI", "Gemini", "Grok", "Groq"})
        settings.setValue(QStringLiteral("modelListBaseURL.") + QLatin1String(backend), QString());
    // Writes the file now rather than in the destructor, so that status() can report a failed
    // write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Adds to the same file and leaves its other keys alone, so it can be combined with
// writeReturningUserSettings in either order.
bool writeLocalModelSettings(const QString &baseUrl)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("selectedBackend"), QStringLiteral("Ollama"));
    settings.setValue(QStringLiteral("ollamaBaseURL"), baseUrl);
    settings.setValue(QStringLiteral("ollamaModel"), QStringLiteral("llama3.2"));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Compares raw bytes with each secret's UTF-8 form and returns one "path: secret" entry per match,
// so a file holding two secrets appears twice. `read` is added to, not reset, so the caller sets
// its starting value.
QStringList filesHolding(const QStringList &secrets, int *read)
{
    const QString keyrings = QDir::homePath() + QStringLiteral("/.local/share/keyrings/");
    QStringList folders;
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::HomeLocation, QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    QStringList holding;
    // The config, data and cache folders usually lie inside the home folder, so the walks overlap;
    // this keeps a file from being read and counted twice.
    QSet<QString> seen;
    for (const QString &folder : std::as_const(folders)) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (path.startsWith(keyrings) || seen.contains(path) || !file.open(QIODevice::ReadOnly))
                continue;
            seen.insert(path);
            const QByteArray bytes = file.readAll();
            if (read)
                ++*read;
            for (const QString &secret : secrets) {
                if (bytes.contains(secret.toUtf8()))
                    holding << path + QStringLiteral(": ") + secret;
            }
        }
    }
    return holding;
}

namespace {

// Every message of every stored chat, as stored.
QList<QJsonObject> storedMessageObjects()
{
    const QDir threads(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                       + QStringLiteral("/Velnora/threads"));
    QList<QJsonObject> messages;
    for (const QFileInfo &info : threads.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        // The index shares the folder and the suffix but is not read as a chat.
        if (info.fileName() == QStringLiteral("index.json"))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that is not valid JSON, or has no "messages" array, ends up as an empty array and
        // adds nothing.
        const QJsonArray stored
            = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("messages")).toArray();
        for (const QJsonValue &message : stored)
            messages << message.toObject();
    }
    return messages;
}

}  // namespace

QStringList storedMessages()
{
    QStringList messages;
    for (const QJsonObject &message : storedMessageObjects()) {
        messages << message.value(QStringLiteral("role")).toString() + QStringLiteral(": ")
                + message.value(QStringLiteral("content")).toString();
    }
    return messages;
}

QStringList storedContexts()
{
    QStringList contexts;
    for (const QJsonObject &message : storedMessageObjects()) {
        // Tests for the key, not its text, so a context stored as an empty string still gets an
        // entry.
        if (message.contains(QStringLiteral("contextText")))
            contexts << message.value(QStringLiteral("contextText")).toString();
    }
    return contexts;
}

AppProcess::~AppProcess()
{
    stop();
}

// The steps run in order, each with its own limit: 10 s to launch, 30 s for the bus, 20 s for the
// icon. After a failed step the process may still be running, until stop() or the destructor ends
// it.
bool AppProcess::start(QProcess::ProcessChannelMode channels)
{
    m_process.setProcessChannelMode(channels);
    m_process.start(QStringLiteral(VELNORA_BINARY), {});
    return m_process.waitForStarted(10000) && waitUntil(startedUp, 30000) && waitUntil(trayIconDocked, 20000);
}

// Asks politely first and kills after 10 s; the wait after that collects the killed process. The
// icon has to be gone before returning, or the next start could take the old one for its own. A
// process that has already ended returns at once, without that wait.
void AppProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
    // The tray host forgets the icon once its window is gone.
    waitUntil([] { return !trayIconDocked(); }, 10000);
}

}  // namespace DesktopProbe
