/*
 * Reads the text selected in the window in front, copies it through the clipboard if asked, and
 * pastes into another window. The public methods run on the GUI thread and hand the slow work to a
 * Worker on a single pool thread, with its own X connection; results come back as futures. The GUI
 * thread keeps its own window lookup for quick questions and is the one that writes to the
 * clipboard through Qt. Reading tries PRIMARY, then accessibility, and only says whether a copy
 * could be tried next.
 */
#include "x11selectioncapture.h"

#include "atspiselectionreader.h"
#include "clipboardsnapshot.h"
#include "pastekeys.h"
#include "whenfinished.h"
#include "x11application.h"
#include "x11connection.h"
#include "x11keysender.h"
#include "x11selectiontransfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
// How long each step may take. The reading before the panel shows is bounded tightly; the copy's
// wait comes after the panel shows, and can afford to be patient.
constexpr int primaryMs = 250;
constexpr int accessibilityMs = 200;
constexpr int snapshotMs = 400;
constexpr int copyMs = 600;
constexpr int clipboardMs = 1000;
constexpr int activationMs = 1500;

// Passed to each text read, so a huge selection cannot fill the memory; snapshots, which may hold
// images and several formats, get 64 MiB instead.
constexpr qsizetype maxSelectionBytes = 4 * 1024 * 1024;
constexpr qsizetype maxSnapshotBytes = 64 * 1024 * 1024;

QList<xcb_keysym_t> modifiersOf(PasteKeys::Chord chord)
{
    switch (chord) {
    case PasteKeys::Chord::CtrlV:
        return {XK_Control_L};
    case PasteKeys::Chord::CtrlShiftV:
        return {XK_Control_L, XK_Shift_L};
    case PasteKeys::Chord::ShiftInsert:
        return {XK_Shift_L};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

xcb_keysym_t keyOf(PasteKeys::Chord chord)
{
    return chord == PasteKeys::Chord::ShiftInsert ? xcb_keysym_t(XK_Insert) : xcb_keysym_t(XK_v);
}

struct CopyOutcome {
    QString text;
    std::optional<ClipboardSnapshot> snapshot;  // to put back
};
}  // namespace

// What the worker thread owns: its X connection, and what works on it. Made on first use, on that
// thread, and only ever used there.
struct X11SelectionCapture::Worker {
    QByteArray displayName;
    quint32 ownClient = 0;
    std::unique_ptr<X11Connection> x;
    std::unique_ptr<X11WindowInfo> windows;
    std::unique_ptr<X11SelectionTransfer> transfer;
    std::unique_ptr<X11KeySender> keys;
    AtSpiSelectionReader accessibility;

    bool ready()
    {
        // A broken connection is replaced on the next job, so one failure does not end capturing
        // for good.
        if (x && !xcb_connection_has_error(x->get()))
            return true;
        // These refer to the old connection, so they have to go before it is replaced. If opening
        // fails they stay null, and every job must give up when ready() says false.
        windows.reset();
        transfer.reset();
        keys.reset();
        x = X11Connection::open(displayName);
        if (!x)
            return false;
        windows = std::make_unique<X11WindowInfo>(x->get(), x->root());
        transfer = std::make_unique<X11SelectionTransfer>(*x);
        keys = std::make_unique<X11KeySender>(*x);
        return true;
    }

    xcb_window_t frontWindow()
    {
        const xcb_window_t window = windows->activeWindow();
        // Our own windows count as no window, so that we never read from or copy out of ourselves.
        return window && windows->clientOf(window) != ownClient ? window : xcb_window_t(XCB_WINDOW_NONE);
    }

    Reading read()
    {
        Reading reading;
        if (!ready())
            return reading;
        const xcb_window_t front = frontWindow();
        if (!front)
            return reading;
        // Set before any text is looked for: a reading without text still names the window a later
        // copy should go to.
        reading.window = front;
        // PRIMARY counts only when the window in front holds it: another window's is a leftover.
        const xcb_atom_t primary = XCB_ATOM_PRIMARY;
        const xcb_window_t owner = transfer->owner(primary);
        // Compared by client, since the owner of a selection is often a hidden window of the same
        // program and not the one in front.
        if (owner && windows->clientOf(owner) == windows->clientOf(front)) {
            const std::optional<QString> text
                = transfer->readText(primary, QDeadlineTimer(primaryMs), maxSelectionBytes);
            // Blank text is treated as no selection, and the next source gets its turn; text that
            // is kept is not trimmed.
            if (text && !text->trimmed().isEmpty()) {
                reading.text = *text;
                reading.source = Source::Primary;
                return reading;
            }
        }
        const std::optional<QString> focused
            = accessibility.selectedText(windows->processId(front), QDeadlineTimer(accessibilityMs));
        if (focused && !focused->trimmed().isEmpty()) {
            reading.text = *focused;
            reading.source = Source::Accessibility;
            return reading;
        }
        const X11WindowInfo::WindowClass windowClass = windows->windowClass(front);
        // A copy needs XTest to send the keys and XFixes to see the clipboard change hands.
        // Terminals are left out because Ctrl+C interrupts the program running in them.
        reading.canCopy = keys->isAvailable() && x->xfixesFirstEvent()
            && !PasteKeys::forWindowClass(windowClass.instance, windowClass.className).isTerminal;
        return reading;
    }

    CopyOutcome copy(xcb_window_t window, QPromise<quint32> &typed)
    {
        CopyOutcome outcome;
        // The user may have changed windows since the reading; the keys would then go to the wrong
        // one.
        if (!ready() || frontWindow() != window)
            return outcome;
        const xcb_atom_t clipboard = x->atoms()("CLIPBOARD");
        // What the clipboard holds is kept first; where it cannot be kept whole, nothing is copied.
        std::optional<ClipboardSnapshot> before
            = transfer->snapshot(clipboard, QDeadlineTimer(snapshotMs), maxSnapshotBytes);
        // The watch has to start before the keys are sent, or a quick program could take the
        // clipboard unnoticed.
        if (!before || !transfer->watchOwner(clipboard, true))
            return outcome;
        // The user may still hold the shortcut's keys; with Shift down, for instance, the window
        // would get Ctrl+Shift+C.
        keys->releaseHeldModifiers();
        const bool sent = keys->sendChord({XK_Control_L}, XK_c);
        // Reported now and not after the wait below, so the caller can go on as soon as the keys
        // are out, up to 600 ms before the text is there.
        typed.addResult(x->serverTime());
        typed.finish();
        // Only the window's own copy counts; the clipboard may change hands otherwise meanwhile.
        const bool copied = sent
            && transfer->awaitNewOwner(clipboard, windows->clientOf(window), windows->resourceMask(),
                                       QDeadlineTimer(copyMs));
        transfer->watchOwner(clipboard, false);
        // Nothing copied: the clipboard was not touched.
        if (!copied)
            return outcome;
        // The copy has succeeded by now, so a failed read gives empty text but the clipboard is
        // still put back.
        outcome.text = transfer->readText(clipboard, QDeadlineTimer(primaryMs), maxSelectionBytes).value_or(QString());
        // A clipboard that was empty before is emptied again here; one with contents is restored
        // by the GUI thread from the snapshot.
        if (!before->hadOwner)
            transfer->clear(clipboard);
        outcome.snapshot = std::move(before);
        return outcome;
    }

    bool paste(xcb_window_t window, PasteKeys pasteKeys)
    {
        if (!ready())
            return false;
        // Activation is a request the window manager may delay or refuse, so the front window is
        // asked for every 10 ms, for 1500 ms at most. Keys sent earlier would land in the old
        // window.
        const QDeadlineTimer deadline(activationMs);
        windows->activate(window);
        while (windows->activeWindow() != window) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        keys->releaseHeldModifiers();
        return keys->sendChord(modifiersOf(pasteKeys.chord), keyOf(pasteKeys.chord));
    }

    std::optional<QString> clipboardText()
    {
        if (!ready())
            return std::nullopt;
        const std::optional<QString> text
            = transfer->readText(x->atoms()("CLIPBOARD"), QDeadlineTimer(clipboardMs), maxSelectionBytes);
        // Empty text and a failed read look the same to the caller.
        return text && !text->isEmpty() ? text : std::nullopt;
    }
};

std::unique_ptr<X11SelectionCapture> X11SelectionCapture::create()
{
    QNativeInterface::QX11Application *x11 = x11Application();
    if (!x11 || !x11->display() || !x11->connection())
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The worker gets the display's name and not the connection, because it opens one of its own
    // on its thread.
    return std::unique_ptr<X11SelectionCapture>(
        new X11SelectionCapture(QByteArray(DisplayString(x11->display())), connection, root));
}

X11SelectionCapture::X11SelectionCapture(QByteArray displayName, xcb_connection_t *connection, xcb_window_t root)
    : m_windows(connection, root),
      m_ownClient(m_windows.clientOf(xcb_get_setup(connection)->resource_id_base)),
      m_worker(std::make_shared<Worker>())
{
    // Filled in before any job is queued, so the worker thread sees both values without a lock.
    m_worker->displayName = std::move(displayName);
    m_worker->ownClient = m_ownClient;
    // One thread that stays: the worker's connection belongs to it, and jobs run in order.
    m_pool.setMaxThreadCount(1);
    // No expiry: an idle thread would otherwise end, and the next job would run on a new one.
    m_pool.setExpiryTimeout(-1);
}

X11SelectionCapture::~X11SelectionCapture()
{
    // Every job ends within its bounds.
    m_pool.waitForDone(10000);
}

QFuture<SelectionCapture::Reading> X11SelectionCapture::selectedTextViaAccessibility()
{
    return QtConcurrent::run(&m_pool, [worker = m_worker] { return worker->read(); });
}

SelectionCapture::Copy X11SelectionCapture::selectedTextViaCopy(quint32 window)
{
    auto typed = std::make_shared<QPromise<quint32>>();
    typed->start();
    Copy copy;
    copy.typed = typed->future();
    QFuture<CopyOutcome> outcome = QtConcurrent::run(&m_pool, [worker = m_worker, window, typed] {
        CopyOutcome result = worker->copy(window, *typed);
        // When copy() gave up before typing, no time was reported. The 0 stands for that, so
        // whoever waits on the future still gets a result.
        if (typed->future().resultCount() == 0)
            typed->addResult(0);
        // Harmless after a copy that went through, where the promise is finished already.
        typed->finish();
        return result;
    });
    auto copied = std::make_shared<QPromise<QString>>();
    copied->start();
    copy.copied = copied->future();
    // The clipboard is put back on this thread, which serves it.
    whenFinished(outcome, this, [this, copied](const CopyOutcome &result) {
        // Restored before the text is delivered, so the old contents are back when the caller acts
        // on the result. Without a snapshot the clipboard was left alone, and without a former
        // owner the worker has cleared it.
        if (result.snapshot && result.snapshot->hadOwner)
            restore(*result.snapshot);
        copied->addResult(result.text);
        copied->finish();
    });
    return copy;
}

void X11SelectionCapture::restore(const ClipboardSnapshot &snapshot)
{
    QGuiApplication::clipboard()->setMimeData(snapshot.toMimeData(), QClipboard::Clipboard);
}

quint32 X11SelectionCapture::activeWindow()
{
    const xcb_window_t window = m_windows.activeWindow();
    return window && m_windows.clientOf(window) != m_ownClient ? window : 0;
}

QFuture<bool> X11SelectionCapture::pasteAtCursor(quint32 window, const QString &text)
{
    // 0 is what activeWindow() gives when there is no foreign window in front, so there is nowhere
    // to paste.
    if (!window)
        return QtFuture::makeReadyFuture(false);
    const X11WindowInfo::WindowClass windowClass = m_windows.windowClass(window);
    const PasteKeys keys = PasteKeys::forWindowClass(windowClass.instance, windowClass.className);
    // Done before the job is queued, so that PRIMARY already holds the text when the keys arrive.
    // Qt's clipboard belongs to this thread, which is why the worker cannot do it.
    if (keys.pastesPrimary)
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    return QtConcurrent::run(&m_pool, [worker = m_worker, window, keys] { return worker->paste(window, keys); });
}

QFuture<std::optional<QString>> X11SelectionCapture::clipboardText()
{
    // Our own clipboard is read without asking the server.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Going through the worker would have its connection ask this very thread for the contents.
    // Here too, empty text becomes no value, as in the worker.
    if (clipboard->ownsClipboard()) {
        const QString text = clipboard->text();
        return QtFuture::makeReadyFuture(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    }
    return QtConcurrent::run(&m_pool, [worker = m_worker] { return worker->clipboardText(); });
}
