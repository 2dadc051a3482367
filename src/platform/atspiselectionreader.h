#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The text selected in an application's focused element, read over the desktop's accessibility
// bus (AT-SPI). It never starts that bus: where no one runs it, there is nothing to read. The
// application is found by its process; within its active window the focused element is searched
// for, and the search gives up at the deadline, so a deep or unresponsive tree costs no more than
// the time allowed. Blocking: for a worker thread.
class AtSpiSelectionReader {
public:
    AtSpiSelectionReader() = default;
    ~AtSpiSelectionReader();

    // The focused element's selected text; empty when it has none or is not text; none when the
    // bus does not run, the application is not on it, or the deadline came first.
    std::optional<QString> selectedText(quint32 processId, QDeadlineTimer deadline);

private:
    using Node = std::pair<QString, QDBusObjectPath>;

    std::optional<QDBusConnection> connection(QDeadlineTimer deadline);
    std::optional<Node> application(QDBusConnection &bus, quint32 processId, QDeadlineTimer deadline);
    std::optional<Node> focusedElement(QDBusConnection &bus, const Node &application, QDeadlineTimer deadline);
    QString selectionOf(QDBusConnection &bus, const Node &element, QDeadlineTimer deadline);

    QString m_connectionName;
};
