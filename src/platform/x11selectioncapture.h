#pragma once

#include "selectioncapture.h"
#include "x11windowinfo.h"

#include <QByteArray>
#include <QThreadPool>

#include <memory>

struct ClipboardSnapshot;

// Selection capture and paste on X11. Everything that waits on another client runs on a worker
// thread with an X connection of its own; the GUI thread's connection only asks the server.
class X11SelectionCapture : public SelectionCapture {
    Q_OBJECT
public:
    // None when the application does not run on X11.
    static std::unique_ptr<X11SelectionCapture> create();
    ~X11SelectionCapture() override;

    QFuture<Reading> selectedTextViaAccessibility() override;
    Copy selectedTextViaCopy(quint32 window) override;
    quint32 activeWindow() override;
    QFuture<bool> pasteAtCursor(quint32 window, const QString &text) override;
    QFuture<std::optional<QString>> clipboardText() override;

    struct Worker;

private:
    X11SelectionCapture(QByteArray displayName, xcb_connection_t *connection, xcb_window_t root);
    void restore(const ClipboardSnapshot &snapshot);

    X11WindowInfo m_windows;
    quint32 m_ownClient;
    QThreadPool m_pool;
    std::shared_ptr<Worker> m_worker;
};
