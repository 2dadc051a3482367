#include "filereplacements.h"

#include <QFile>
#include <sys/inotify.h>
#include <unistd.h>

FileReplacements::FileReplacements(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // The moves away of the temporary files are watched too, though not counted: the kernel folds
    // an event into the one queued just before it when the two are alike, and two writes of one
    // file in a row would otherwise count as one.
    const uint32_t events = IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO;
    if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events) < 0)
        qFatal("cannot watch %s", qPrintable(folder));
}

FileReplacements::~FileReplacements()
{
    ::close(m_fd);
}

int FileReplacements::count(const QString &name)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                m_names.append(QFile::decodeName(event->name));
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return int(m_names.count(name));
}
