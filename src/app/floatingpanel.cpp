#include "floatingpanel.h"

#include "globalclickmonitor.h"
#include "outsideclickrule.h"
#include "x11windowhints.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <utility>

FloatingPanel::FloatingPanel(UserDefaults &defaults, QQmlEngine *engine, QWindow *parent)
    : QQuickView(engine, parent), m_layout(defaults), m_clicks(GlobalClickMonitor::create())
{
    setTitle(QStringLiteral("Velnora"));
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    m_compositing = X11WindowHints::compositorActive();

    setMinimumSize(PanelGeometry::minimumSize(PanelScreen::Chat));
    setMaximumSize(PanelGeometry::maximumSize);
    resize(PanelGeometry::initialSize);
    create();
    applyScreen(PanelScreen::Chat);

    connect(m_clicks.get(), &GlobalClickMonitor::leftButtonPressed, this, &FloatingPanel::handleGlobalClick);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FloatingPanel::noteFocusWindow);
}

FloatingPanel::~FloatingPanel() = default;

std::optional<QRect> FloatingPanel::availableArea() const
{
    if (QScreen *s = screen())
        return s->availableGeometry();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return std::nullopt;
}

void FloatingPanel::setFrame(const QRect &frame)
{
    m_layout.endUserResize();
    m_pendingFrame = frame;
    setGeometry(frame);
}

QRect FloatingPanel::currentFrame() const
{
    // geometry() follows the window manager's answers, which lag behind what was asked (for a
    // hidden window until it is mapped): the frame asked for counts until its size has arrived.
    return m_pendingFrame ? *m_pendingFrame : geometry();
}

void FloatingPanel::notePlaced()
{
    // Once the size has arrived the window's own geometry holds, also where the window manager or
    // the user placed it elsewhere.
    if (m_pendingFrame && geometry().size() == m_pendingFrame->size())
        m_pendingFrame.reset();
}

void FloatingPanel::present(quint32 userTime)
{
    if (!isVisible()) {
        QScreen *target = QGuiApplication::screenAt(QCursor::pos());
        if (!target)
            target = QGuiApplication::primaryScreen();
        if (target) {
            setScreen(target);
            setFrame(PanelGeometry::positioned(currentFrame().size(), target->availableGeometry()));
        }
        X11WindowHints::prepareForMap(this);
    }
    m_userTime = userTime;
    m_activationPending = X11WindowHints::isAvailable();
    show();
    raise();
    requestActivate();
    if (m_activationPending && isExposed()) {
        m_activationPending = false;
        X11WindowHints::activate(this, m_userTime);
    }
}

void FloatingPanel::dismiss()
{
    m_manualResize.reset();
    m_layout.endUserResize();
    m_wasExposed = false;
    if (isVisible())
        hide();
}

void FloatingPanel::applyScreen(PanelScreen screen)
{
    const QRect next = m_layout.switchScreen(screen, currentFrame(), availableArea(), m_desiredHeight);
    setFlag(Qt::WindowStaysOnTopHint, screen == PanelScreen::Chat);
    setMinimumSize(PanelGeometry::minimumSize(screen));
    setFrame(next);
    if (isVisible()) {
        raise();
        requestActivate();
        // A screen shown at once keeps the keyboard, as the summons that showed it had.
        X11WindowHints::activate(this, m_userTime);
    }
}

void FloatingPanel::setDesiredHeight(int height)
{
    m_desiredHeight = height;
    if (const auto frame = m_layout.followDesiredHeight(height, currentFrame(), isVisible()))
        setFrame(*frame);
}

void FloatingPanel::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    Q_EMIT pinnedChanged();
}

bool FloatingPanel::isOwnWindow(const QWindow *window) const
{
    for (const QWindow *w = window ? window->transientParent() : nullptr; w; w = w->transientParent()) {
        if (w == this)
            return true;
    }
    return false;
}

void FloatingPanel::noteFocusWindow(QWindow *focus)
{
    // A popup of a widget (a dialog's completion list) only lends the keyboard: the window under
    // it keeps it, and that window's closing is still watched.
    if (focus && focus->type() == Qt::Popup && !isOwnWindow(focus))
        return;
    const QPointer<QWindow> previous = std::exchange(m_ownWindowWithKeyboard, nullptr);
    disconnect(m_ownWindowClosing);
    if (focus) {
        if (!isOwnWindow(focus))
            return;
        // The window manager need not tell a window that closes that it lost the keyboard: its
        // closing is watched too.
        m_ownWindowWithKeyboard = focus;
        m_ownWindowClosing = connect(focus, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible && m_ownWindowWithKeyboard) {
                QWindow *closed = std::exchange(m_ownWindowWithKeyboard, nullptr);
                disconnect(m_ownWindowClosing);
                giveKeyboardBackFrom(closed);
            }
        });
        return;
    }
    // Nothing of ours has the keyboard now. A window of ours that closed first (a choice, a dialog's
    // button, Escape) gives it back; one that lost it to another application while still open (and
    // closes because of that) leaves it there.
    if (previous && !previous->isVisible())
        giveKeyboardBackFrom(previous);
}

void FloatingPanel::giveKeyboardBackFrom(QWindow *closed)
{
    // A window opened over another of ours (a dialog over the tool editor) gives the keyboard to
    // that one, not past it to the panel.
    QWindow *next = closed->transientParent();
    while (next && next != this && !next->isVisible())
        next = next->transientParent();
    if (next && next != this)
        next->requestActivate();
    else
        // On the next turn: asked while the closed window is still being taken down, the window
        // manager's own choice of where the keyboard goes comes after ours.
        QTimer::singleShot(0, this, &FloatingPanel::takeKeyboardBack);
}

void FloatingPanel::takeKeyboardBack()
{
    if (!isVisible())
        return;
    requestActivate();
    X11WindowHints::activate(this, 0);
}

void FloatingPanel::handleGlobalClick()
{
    // The settings and onboarding screens stay open whatever is clicked.
    if (!isVisible() || m_pinned || m_layout.screen() != PanelScreen::Chat)
        return;
    QList<OutsideClickRule::AppWindow> windows;
    const QWindowList topLevels = QGuiApplication::topLevelWindows();
    for (QWindow *window : topLevels) {
        if (!window->isVisible())
            continue;
        // Mapped to the root, so that a tray icon embedded in a tray reports where it is on screen.
        windows << OutsideClickRule::AppWindow{
            QRect(window->mapToGlobal(QPoint(0, 0)), window->size()),
            window != this && (window->type() == Qt::Dialog || window->modality() != Qt::NonModal)};
    }
    if (OutsideClickRule::isOutside(QCursor::pos(), windows))
        Q_EMIT outsideClicked();
}

Qt::Edges FloatingPanel::edgesAt(const QPointF &point) const
{
    Qt::Edges edges;
    if (point.x() < resizeMargin)
        edges |= Qt::LeftEdge;
    if (point.x() >= width() - resizeMargin)
        edges |= Qt::RightEdge;
    if (point.y() < resizeMargin)
        edges |= Qt::TopEdge;
    if (point.y() >= height() - resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

void FloatingPanel::updateEdgeCursor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    if (edges) {
        setCursor(shape);
        m_edgeCursor = true;
    } else if (m_edgeCursor) {
        unsetCursor();
        m_edgeCursor = false;
    }
}

bool FloatingPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (handleEdgePress(static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::MouseMove:
        if (handleEdgeMove(static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        // A resize gesture ends with the button, whether it dragged or not and whoever did the
        // resizing; Qt reports the release after the window manager's resize too.
        m_layout.endUserResize();
        if (m_manualResize) {
            m_manualResize.reset();
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QQuickView::event(event);
}

bool FloatingPanel::handleEdgePress(QMouseEvent *event)
{
    const Qt::Edges edges = edgesAt(event->position());
    if (event->button() != Qt::LeftButton || !edges)
        return false;
    m_layout.beginUserResize();
    m_pendingFrame.reset();
    if (!startSystemResize(edges))
        m_manualResize = ManualResize{edges, event->globalPosition(), geometry()};
    event->accept();
    return true;
}

bool FloatingPanel::handleEdgeMove(QMouseEvent *event)
{
    if (!m_manualResize) {
        if (event->buttons() == Qt::NoButton)
            updateEdgeCursor(edgesAt(event->position()));
        return false;
    }
    // No window manager to do it: follow the pointer, within the size limits.
    const QPoint delta = (event->globalPosition() - m_manualResize->pressPoint).toPoint();
    QRect frame = m_manualResize->startFrame;
    const Qt::Edges edges = m_manualResize->edges;
    if (edges & Qt::LeftEdge)
        frame.setLeft(std::min(frame.left() + delta.x(), frame.right() - minimumWidth() + 1));
    if (edges & Qt::RightEdge)
        frame.setRight(frame.right() + delta.x());
    if (edges & Qt::TopEdge)
        frame.setTop(std::min(frame.top() + delta.y(), frame.bottom() - minimumHeight() + 1));
    if (edges & Qt::BottomEdge)
        frame.setBottom(frame.bottom() + delta.y());
    frame.setSize(frame.size().expandedTo(minimumSize()).boundedTo(maximumSize()));
    setGeometry(frame);
    event->accept();
    return true;
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QQuickView::resizeEvent(event);
    notePlaced();
    m_layout.noteResize(event->size(), isVisible());
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QQuickView::moveEvent(event);
    notePlaced();
}

void FloatingPanel::exposeEvent(QExposeEvent *event)
{
    QQuickView::exposeEvent(event);
    if (m_activationPending && isExposed()) {
        m_activationPending = false;
        X11WindowHints::activate(this, m_userTime);
    }
    // A shown window loses its exposure only when it is unmapped.
    const bool lost = m_wasExposed && !isExposed() && isVisible();
    m_wasExposed = isExposed();
    if (lost) {
        dismiss();
        Q_EMIT hiddenElsewhere();
    }
}

void FloatingPanel::closeEvent(QCloseEvent *event)
{
    // Accepted, the window would be destroyed; whoever owns the panel decides whether it hides.
    event->ignore();
    Q_EMIT closeRequested();
}
