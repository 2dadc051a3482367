#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

// The application's permanent presence: a tray icon whose menu is built afresh each time it opens,
// with "Open Velnora", "Settings…" and "Quit Velnora". A click on the icon opens the same menu.
// Without a tray host the application stays reachable through its shortcut and the session bus.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void show();
    bool isTrayAvailable() const;
    QSystemTrayIcon *trayIcon() const
    {
        return m_tray;
    }
    QMenu *menu() const
    {
        return m_menu;
    }

    // Replaces the menu's items with fresh ones; runs each time the menu is about to open.
    void rebuildMenu();

Q_SIGNALS:
    void openRequested();
    void settingsRequested();
    void quitRequested();

private:
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
};
