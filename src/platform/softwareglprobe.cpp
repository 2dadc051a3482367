/*
 * Forks a child that asks GLX about the renderer and sends one byte back through a pipe. start()
 * leaves the parent with the child's pid and the pipe's read end; rendersInSoftware() waits for
 * the byte, keeps the result and calls finish(), which closes the pipe and reaps the child. From
 * then on both handles are -1 and the kept result is returned without waiting. A probe owns its
 * child and descriptor, so it moves but does not copy.
 */
#include "softwareglprobe.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr char software = 's', hardware = 'h', unknown = '?';

// Matches whole words of a space-separated list: in "GLX_EXT_ab GLX_EXT_a" a search for GLX_EXT_a
// passes over the first, where 'b' follows, and takes the second.
bool hasExtension(const char *list, const char *name)
{
    const std::size_t length = std::strlen(name);
    for (const char *at = list; (at = std::strstr(at, name)); at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// In the child: Mesa says whether its renderer is accelerated. Other drivers do not implement the
// query, and count as unknown.
char askGlx()
{
    void *gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!gl)
        return unknown;
    using Extensions = const char *(*)(Display *, int);
    using ProcAddress = void (*(*)(const GLubyte *))();
    const auto extensions = reinterpret_cast<Extensions>(dlsym(gl, "glXQueryExtensionsString"));
    const auto procAddress = reinterpret_cast<ProcAddress>(dlsym(gl, "glXGetProcAddressARB"));
    Display *display = XOpenDisplay(nullptr);
    if (!display || !extensions || !procAddress)
        return unknown;
    const int screen = DefaultScreen(display);
    const char *list = extensions(display, screen);
    if (!list || !hasExtension(list, "GLX_MESA_query_renderer"))
        return unknown;
    const auto query = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
        procAddress(reinterpret_cast<const GLubyte *>("glXQueryRendererIntegerMESA")));
    unsigned int accelerated = 0;
    if (!query || !query(display, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated))
        return unknown;
    return accelerated ? hardware : software;
}
}  // namespace

SoftwareGlProbe SoftwareGlProbe::start()
{
    SoftwareGlProbe probe;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return probe;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return probe;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const char answer = askGlx();
        [[maybe_unused]] const ssize_t written = write(fds[1], &answer, 1);
        // Nothing of this process's own (buffers, handlers) runs in the child.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies without answering makes poll() wake
    // and read() return 0, instead of using up the timeout.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return probe;
    }
    probe.m_child = child;
    probe.m_answer = fds[0];
    return probe;
}

// Leaves -1 in the source, so its destructor neither closes the pipe nor kills the child that
// moved.
SoftwareGlProbe::SoftwareGlProbe(SoftwareGlProbe &&other) noexcept
    : m_child(std::exchange(other.m_child, -1)), m_answer(std::exchange(other.m_answer, -1)), m_result(other.m_result)
{}

SoftwareGlProbe &SoftwareGlProbe::operator=(SoftwareGlProbe &&other) noexcept
{
    if (this != &other) {
        // Ends this probe's own child before its handles are overwritten, or the child and the
        // descriptor would leak.
        finish();
        m_child = std::exchange(other.m_child, -1);
        m_answer = std::exchange(other.m_answer, -1);
        m_result = other.m_result;
    }
    return *this;
}

SoftwareGlProbe::~SoftwareGlProbe()
{
    finish();
}

std::optional<bool> SoftwareGlProbe::rendersInSoftware(std::chrono::milliseconds timeout)
{
    if (m_answer < 0)
        return m_result;
    pollfd ready{m_answer, POLLIN, 0};
    int polled = 0;
    do {
        polled = poll(&ready, 1, int(timeout.count()));
    } while (polled < 0 && errno == EINTR);
    char answer = unknown;
    const bool answered = polled > 0 && read(m_answer, &answer, 1) == 1;
    // An unknown answer leaves m_result empty, as no answer does.
    if (answered && answer != unknown)
        m_result = answer == software;
    // A child that answered leaves at once.
    if (answered && m_child > 0) {
        waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    finish();
    return m_result;
}

void SoftwareGlProbe::finish()
{
    if (m_answer >= 0) {
        close(m_answer);
        m_answer = -1;
    }
    // waitpid() with WNOHANG gives 0 while the child still runs; it is then killed and waited for,
    // so no zombie stays.
    if (m_child > 0) {
        // A late answer is not waited for.
        if (waitpid(m_child, nullptr, WNOHANG) == 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        m_child = -1;
    }
}
