#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a person sees of the real program on the private desktop, asked of the X server with the
// standard X tools, and the program itself started and stopped as a user would.
namespace DesktopProbe {

// A program's standard output; empty when it did not finish within 15 s.
QString run(const QString &program, const QStringList &arguments);
bool xdotool(const QStringList &arguments);
// Polls a check that runs other programs, for at most `ms` of wall-clock time.
bool waitUntil(const std::function<bool()> &check, int ms);

struct XWindow {
    QString id;
    QString name;
    QString wmClass;
    QRect rect;  // on screen
    int depth = 0;
};

// Every window below the root, from `xwininfo -root -tree`.
QList<XWindow> windowTree();
// Where the window is on screen while it is mapped and not hidden by a parent. Read together with
// its map state: the tree's position of a window being mapped may be from before the window
// manager placed its frame.
std::optional<QRect> viewableRect(const XWindow &window);
bool isViewable(const XWindow &window);
// The panel mapped on screen, with its frame.
bool panelShown(QRect *rect = nullptr);
// The whole screen as `import` takes it, cut to `area`; through a file of that name in the home.
QImage grabScreen(const QRect &area, const QString &fileName);
// Toggles the panel with its shortcut and waits until it is mapped with its dark backdrop drawn.
bool showPanelByShortcut(QRect *frame);
// Our icon window inside trayer's panel window.
std::optional<QRect> trayIcon();
bool trayIconDocked();
// Our menu's window, mapped.
bool trayMenuShown();
// Opens the tray item's menu with a right click and picks an entry by these keys.
bool chooseFromTrayMenu(const QStringList &keys);
// The program answers on the session bus once its start-up is over and its event loop runs.
bool startedUp();
// The program's defaults file in the test's home.
QString settingsFile();
// Marks the onboarding done and keeps every outside host (prices, model lists, updates, the model
// hub) unasked.
bool writeReturningUserSettings();
// Makes the local model server at `baseUrl` the backend, with the model "llama3.2".
bool writeLocalModelSettings(const QString &baseUrl);
// The files of the test's home and XDG folders that hold any of `secrets`, the keyring's files
// aside; `read` counts the files read.
QStringList filesHolding(const QStringList &secrets, int *read = nullptr);
// Every message of every stored chat, as "role: content".
QStringList storedMessages();
// The context that went with each stored question that had one, in order.
QStringList storedContexts();

// The real program: started and waited for until its tray icon is docked, stopped with SIGTERM.
class AppProcess {
public:
    ~AppProcess();
    // Its output shown with the test's, or with another mode kept for the caller to read.
    bool start(QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
    void stop();
    QProcess &process()
    {
        return m_process;
    }

private:
    QProcess m_process;
};

}  // namespace DesktopProbe
