#pragma once

#include "panelgeometry.h"
#include "panelscreen.h"

#include <QPointF>
#include <QPointer>
#include <QQuickView>
#include <QRect>

#include <memory>
#include <optional>

class GlobalClickMonitor;
class UserDefaults;

// The application's one window: a frameless, always-on-top tool window with a translucent background,
// kept out of task bars, that the hosted views draw entirely. It is resizable by its edges (the
// window manager does the resize) and lays itself out per screen through PanelGeometry. A left click
// anywhere outside the application's windows while it shows the chat unpinned emits outsideClicked().
// It never closes itself: a close asked for by the window manager (Alt+F4, say) is handed on as
// closeRequested(), and a window taken off the screen by someone else emits hiddenElsewhere().
// Its own windows (dialogs, popups, menus: windows whose transient parent it is) hand the keyboard
// back to it when they close while they had it.
class FloatingPanel : public QQuickView {
    Q_OBJECT
    Q_PROPERTY(bool pinned READ isPinned WRITE setPinned NOTIFY pinnedChanged)
    Q_PROPERTY(bool compositing READ isCompositing CONSTANT)
public:
    static constexpr int initialDesiredHeight = 520;
    static constexpr int resizeMargin = 6;

    // The defaults must outlive the panel.
    explicit FloatingPanel(UserDefaults &defaults, QQmlEngine *engine = nullptr, QWindow *parent = nullptr);
    ~FloatingPanel() override;

    PanelGeometry &layout()
    {
        return m_layout;
    }
    PanelScreen panelScreen() const
    {
        return m_layout.screen();
    }

    // Brings the panel to the front with the keyboard. A hidden panel is first placed on the screen
    // under the pointer; a shown one keeps its place. `userTime` is the X time of the user's action.
    void present(quint32 userTime = 0);
    void dismiss();
    // Lays the panel out for `screen`: its level, its minimum size and its size.
    void applyScreen(PanelScreen screen);
    // The height the conversation asks for; followed on the chat until the user resizes it.
    void setDesiredHeight(int height);
    int desiredHeight() const
    {
        return m_desiredHeight;
    }

    bool isPinned() const
    {
        return m_pinned;
    }
    void setPinned(bool pinned);
    bool isCompositing() const
    {
        return m_compositing;
    }

Q_SIGNALS:
    void pinnedChanged();
    void outsideClicked();
    void closeRequested();
    // The window was shown and is no longer on screen, without dismiss(): unmapped by the window
    // manager or another client. The panel is hidden by then.
    void hiddenElsewhere();

protected:
    // Qt Quick delivers pointer events from event() itself, so the resize edges are handled there,
    // before the hosted items see the press.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct ManualResize {
        Qt::Edges edges;
        QPointF pressPoint;
        QRect startFrame;
    };

    void handleGlobalClick();
    void noteFocusWindow(QWindow *focus);
    bool isOwnWindow(const QWindow *window) const;
    void takeKeyboardBack();
    void giveKeyboardBackFrom(QWindow *closed);
    bool handleEdgePress(QMouseEvent *event);
    bool handleEdgeMove(QMouseEvent *event);
    Qt::Edges edgesAt(const QPointF &point) const;
    void updateEdgeCursor(Qt::Edges edges);
    void setFrame(const QRect &frame);
    // The frame last asked for until its size has arrived, else the window's geometry.
    QRect currentFrame() const;
    void notePlaced();
    std::optional<QRect> availableArea() const;

    PanelGeometry m_layout;
    std::unique_ptr<GlobalClickMonitor> m_clicks;
    int m_desiredHeight = initialDesiredHeight;
    bool m_pinned = false;
    bool m_compositing = false;
    bool m_activationPending = false;
    bool m_wasExposed = false;
    quint32 m_userTime = 0;
    bool m_edgeCursor = false;
    std::optional<ManualResize> m_manualResize;
    std::optional<QRect> m_pendingFrame;
    QPointer<QWindow> m_ownWindowWithKeyboard;
    QMetaObject::Connection m_ownWindowClosing;
};
