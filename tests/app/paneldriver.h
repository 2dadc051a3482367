#pragma once

#include <QPoint>
#include <QString>

class AppDelegate;
class FloatingPanel;
class FloatingPanelController;
class QAction;
class QQuickItem;
class StatusItem;

// The panel of the application started in the test's process, used as a person uses it: the tray
// menu, items found by their names, scrolled into view before they are clicked, typed into key by
// key.
class PanelDriver {
public:
    explicit PanelDriver(AppDelegate &delegate);

    FloatingPanelController &controller() const;
    FloatingPanel &panel() const;
    QQuickItem *item(const char *name) const;

    // The tray menu's entry of that text.
    static QAction *menuAction(StatusItem *item, const QString &text);
    static QPoint center(QQuickItem *item);

    // "Settings…" from the tray, then the sidebar's entry for `page`; true once `shown` is there.
    bool openSettingsPage(const char *page, const char *shown);
    // Scrolls the page until `target` shows, `above` below its top edge.
    bool reveal(QQuickItem *target, qreal above = 40);
    // Once the view has the panel's size and its layout has settled.
    bool click(QQuickItem *target);
    // Focuses the field, selects what it holds and types over it, one key after another.
    bool typeInto(const char *field, const QString &text, int delayMs = 0);
    bool pasteInto(const char *field, const QString &text);
    // The settled panel, scrolled to `top`, as VELNORA_SHOT_DIR/NAME.png.
    bool shoot(const char *name, const char *top, qreal above);

private:
    AppDelegate &m_delegate;
};
