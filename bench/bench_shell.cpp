// Shell timings on a private desktop. Run it through the desktop harness with a tray host:
//   tests/support/with-desktop --tray -- build/bench/bench_shell build/src/app/velnora
// It starts the application with fresh HOME and XDG folders and prints each figure on its own line,
// and the renderer the application's scene graph used, as Qt reports it (QSG_INFO).
//   tests/support/with-desktop --tray -- build/bench/bench_shell --first-start build/src/app/velnora
// instead starts it ten times as a new user would, each time in a fresh HOME, and prints the time
// from the start to the onboarding's panel shown.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int toggles = 40;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string classOf(Display *d, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return {};
    std::string text = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return text;
}

std::string nameOf(Display *d, Window w)
{
    char *name = nullptr;
    if (!XFetchName(d, w, &name) || !name)
        return {};
    std::string text = name;
    XFree(name);
    return text;
}

// The first window below `top` that satisfies `match`, depth first.
std::optional<Window> findWindow(Display *d, Window top, const std::function<bool(Window)> &match)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, top, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (match(children[i]))
            found = children[i];
        else
            found = findWindow(d, children[i], match);
    }
    if (children)
        XFree(children);
    return found;
}

// What Qt's scene graph said it renders with, from the application's diagnostics.
std::string rendererOf(const std::string &log)
{
    std::ifstream in(log);
    std::string line, renderer = "unknown (no scene graph report)";
    while (std::getline(in, line)) {
        if (line.find("Loading backend software") != std::string::npos)
            return "Qt Quick software scene graph (no OpenGL)";
        const auto at = line.find("RENDERER: ");
        if (at != std::string::npos) {
            const auto end = line.find(" VERSION:", at);
            renderer = "OpenGL, " + line.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
        }
    }
    return renderer;
}

// The resident set as /proc tells it (KiB), in MiB and in MB, so that it reads against a figure
// in either unit.
std::string resident(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            const double kib = std::atof(line.c_str() + 6);
            char text[64];
            std::snprintf(text, sizeof text, "%.1f MiB (%.1f MB)", kib / 1024.0, kib * 1024.0 / 1e6);
            return text;
        }
    }
    return "unknown";
}

void sendChord(Display *d)
{
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), shift = XKeysymToKeycode(d, XK_Shift_L),
                  space = XKeysymToKeycode(d, XK_space);
    XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, shift, True, 0);
    XTestFakeKeyEvent(d, space, True, 0);
    XTestFakeKeyEvent(d, space, False, 0);
    XTestFakeKeyEvent(d, shift, False, 0);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XFlush(d);
}

// A window of another application in front, with text selected in it: it owns PRIMARY and hands
// its text to whoever asks, counting the requests.
struct FrontWindow {
    Display *d = nullptr;
    Window window = 0;
    std::string text;
    int served = 0;

    Atom atom(const char *name) const
    {
        return XInternAtom(d, name, False);
    }

    bool open(Display *display, std::string selected)
    {
        d = display;
        text = std::move(selected);
        const Window root = DefaultRootWindow(d);
        window = XCreateSimpleWindow(d, root, 40, 40, 400, 300, 0, 0, 0xffffff);
        XClassHint hint{const_cast<char *>("benchfront"), const_cast<char *>("BenchFront")};
        XSetClassHint(d, window, &hint);
        XStoreName(d, window, "Selected text");
        XSelectInput(d, window, StructureNotifyMask);
        XMapWindow(d, window);
        XFlush(d);
        return waitForEvent(window, MapNotify);
    }

    // Brings the window to the front, selects its text again, and waits until the window manager
    // calls it the active window.
    bool bringToFront()
    {
        const Window root = DefaultRootWindow(d);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSetSelectionOwner(d, XA_PRIMARY, window, CurrentTime);
        XFlush(d);
        const auto start = Clock::now();
        while (msSince(start) < 5000) {
            serve();
            if (activeWindow() == window && XGetSelectionOwner(d, XA_PRIMARY) == window)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    Window activeWindow() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        Window active = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), atom("_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data)
                == Success
            && data && count == 1)
            active = *reinterpret_cast<Window *>(data);
        if (data)
            XFree(data);
        return active;
    }

    // Answers one selection request; false for any other event.
    bool answer(const XEvent &event)
    {
        if (event.type != SelectionRequest || event.xselectionrequest.owner != window)
            return false;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property ? request.property : request.target;
        const Atom utf8 = atom("UTF8_STRING");
        if (request.target == atom("TARGETS")) {
            const Atom targets[] = {atom("TARGETS"), utf8, XA_STRING};
            XChangeProperty(d, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(targets), 3);
        } else if (request.target == utf8 || request.target == XA_STRING) {
            XChangeProperty(d, request.requestor, reply.xselection.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
            ++served;
        } else {
            reply.xselection.property = None;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
        return true;
    }

    void serve()
    {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            answer(event);
        }
    }

    bool waitForEvent(Window target, int type);
};

FrontWindow *front = nullptr;  // served while the bench waits

// Waits for a MapNotify (or UnmapNotify) of `window`, at most five seconds, answering the front
// window's selection requests meanwhile.
bool waitFor(Display *d, Window window, int type)
{
    const auto start = Clock::now();
    while (msSince(start) < 5000) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == type && event.xany.window == window)
                return true;
            if (front)
                front->answer(event);
        }
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return false;
}

bool FrontWindow::waitForEvent(Window target, int type)
{
    return waitFor(d, target, type);
}

struct Figures {
    double median = 0, p90 = 0;
};

Figures summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 9 / 10)]};
}

// Each show may first bring another window to the front (not timed); false from it stops the run.
std::optional<Figures> toggleTimes(Display *d, Window panel, const std::function<void()> &press,
                                   const std::function<bool()> &beforeShow = {})
{
    std::vector<double> samples;
    for (int i = 0; i < toggles; ++i) {
        if (beforeShow && !beforeShow())
            return std::nullopt;
        const auto start = Clock::now();
        press();
        if (!waitFor(d, panel, MapNotify))
            return std::nullopt;
        samples.push_back(msSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        press();
        if (!waitFor(d, panel, UnmapNotify))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return summarise(samples);
}
}  // namespace

// A fresh HOME with the XDG folders and a settings file that names no outside host for model
// lists; a returning user has the onboarding behind them. Empty when it cannot be made.
std::string freshHome(bool returningUser)
{
    char home[] = "/tmp/bench-shell.XXXXXX";
    if (!mkdtemp(home))
        return {};
    const std::string base = home;
    for (const char *sub : {"/config", "/config/Velnora", "/data", "/runtime"})
        mkdir((base + sub).c_str(), 0700);
    std::ofstream settings(base + "/config/Velnora/Velnora.conf");
    settings << "[General]\n";
    if (returningUser)
        settings << "Velnora.hasCompletedOnboarding=true\n";
    for (const char *backend : {"Claude", "OpenAI", "Gemini", "Grok", "Groq"})
        settings << "modelListBaseURL." << backend << "=\n";
    return base;
}

// Starts the application in `base`; its diagnostics go to base/app.log, where the scene graph
// also names its renderer.
pid_t launch(const char *binary, const std::string &base)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", base.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
        setenv("QSG_INFO", "1", 1);
        if (std::FILE *log = std::freopen((base + "/app.log").c_str(), "w", stderr); !log)
            _exit(126);
        execl(binary, binary, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Ten first starts, each in a fresh HOME: from the start to the onboarding's panel viewable.
int firstStarts(Display *d, const char *binary)
{
    const Window root = DefaultRootWindow(d);
    // A window may go between listing it and asking about it: that is no failure here.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    std::vector<double> shown;
    for (int run = 0; run < 10; ++run) {
        const std::string base = freshHome(false);
        if (base.empty())
            return 2;
        const auto started = Clock::now();
        const pid_t pid = launch(binary, base);
        std::optional<double> ready;
        while (!ready && msSince(started) < 20000) {
            const auto panel = findWindow(d, root, [d](Window w) {
                XWindowAttributes attributes;
                return nameOf(d, w) == "Velnora" && XGetWindowAttributes(d, w, &attributes)
                    && attributes.map_state == IsViewable && attributes.width == 520;
            });
            if (panel)
                ready = msSince(started);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        std::filesystem::remove_all(base);
        if (!ready) {
            std::fprintf(stderr, "bench_shell: the onboarding never showed\n");
            return 1;
        }
        shown.push_back(*ready);
    }
    std::sort(shown.begin(), shown.end());
    std::printf("start to the onboarding shown, fresh HOME: median %.1f ms, min %.1f ms, max %.1f ms, %zu starts\n",
                (shown[4] + shown[5]) / 2, shown.front(), shown.back(), shown.size());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-start") == 0) {
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return 2;
        const int rc = firstStarts(d, argv[2]);
        XCloseDisplay(d);
        return rc;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shell PATH-TO-velnora (under tests/support/with-desktop --tray)\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bench_shell: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const auto trayPanel = findWindow(d, root, [d](Window w) { return classOf(d, w) == "panel/trayer"; });
    if (!trayPanel) {
        std::fprintf(stderr, "bench_shell: no tray host (run with --tray)\n");
        return 2;
    }

    const std::string base = freshHome(true);
    if (base.empty())
        return 2;
    const auto started = Clock::now();
    const pid_t pid = launch(argv[1], base);

    int rc = 0;
    std::optional<double> trayReady;
    while (msSince(started) < 20000) {
        if (findWindow(d, *trayPanel, [d](Window w) { return classOf(d, w) == "velnora/Velnora"; })) {
            trayReady = msSince(started);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!trayReady) {
        std::fprintf(stderr, "bench_shell: the tray icon never docked\n");
        rc = 1;
    } else {
        std::printf("start to tray icon docked: %.1f ms\n", *trayReady);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("idle resident memory, panel never shown: %s\n", resident(pid).c_str());

        const auto panel = findWindow(d, root, [d](Window w) {
            XWindowAttributes attributes;
            return nameOf(d, w) == "Velnora" && XGetWindowAttributes(d, w, &attributes) && attributes.width >= 500;
        });
        if (!panel) {
            std::fprintf(stderr, "bench_shell: no panel window\n");
            rc = 1;
        } else {
            XSelectInput(d, *panel, StructureNotifyMask);
            XFlush(d);
            const auto xtest = toggleTimes(d, *panel, [d] { sendChord(d); });
            const auto xdotool = toggleTimes(d, *panel, [] {
                if (std::system("xdotool key ctrl+shift+space") != 0)
                    std::fprintf(stderr, "bench_shell: xdotool failed\n");
            });
            if (!xtest || !xdotool) {
                std::fprintf(stderr, "bench_shell: the panel did not toggle\n");
                rc = 1;
            } else {
                std::printf("hot key released (XTest) to panel mapped: median %.1f ms, p90 %.1f ms, %d toggles\n",
                            xtest->median, xtest->p90, toggles);
                std::printf("xdotool key started to panel mapped: median %.1f ms, p90 %.1f ms, %d toggles\n",
                            xdotool->median, xdotool->p90, toggles);
                // Another application in front with 2 KB of text selected: its PRIMARY is read
                // before the panel shows.
                FrontWindow selection;
                std::string text;
                while (text.size() < 2048)
                    text += "The selected paragraph, line " + std::to_string(text.size()) + ". ";
                text.resize(2048);
                std::optional<Figures> selected;
                if (selection.open(d, text)) {
                    front = &selection;
                    selected = toggleTimes(
                        d, *panel, [d] { sendChord(d); }, [&selection] { return selection.bringToFront(); });
                    front = nullptr;
                }
                if (!selected || selection.served < toggles) {
                    std::fprintf(stderr, "bench_shell: the selection was not read on every show (%d of %d)\n",
                                 selection.served, toggles);
                    rc = 1;
                } else {
                    std::printf("hot key released (XTest) to panel mapped, 2 KB selection of the window in front "
                                "read: median %.1f ms, p90 %.1f ms, %d toggles\n",
                                selected->median, selected->p90, toggles);
                }
                std::this_thread::sleep_for(std::chrono::seconds(2));
                std::printf("idle resident memory, panel shown and hidden again: %s\n", resident(pid).c_str());
                std::printf("renderer: %s\n", rendererOf(base + "/app.log").c_str());
            }
        }
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(d);
    std::filesystem::remove_all(base);
    return rc;
}
