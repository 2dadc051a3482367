#include "statusitem.h"

#include "statusiconengine.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject *parent) : QObject(parent), m_tray(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    m_tray->setIcon(QIcon(new StatusIconEngine));
    // Built once now for trays that read the menu without announcing that they open it.
    rebuildMenu();
    connect(m_menu, &QMenu::aboutToShow, this, &StatusItem::rebuildMenu);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
}

StatusItem::~StatusItem()
{
    delete m_menu;
}

void StatusItem::show()
{
    m_tray->show();
}

bool StatusItem::isTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItem::rebuildMenu()
{
    // clear() deletes the actions the menu owns, so nothing of the last opening survives.
    m_menu->clear();
    m_menu->addAction(tr("Open Velnora"), this, &StatusItem::openRequested);
    m_menu->addAction(tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), this, &StatusItem::settingsRequested);
    m_menu->addSeparator();
    // No key shown: a tray menu's keys reach nothing while it is closed, and no shortcut of the
    // application quits it.
    m_menu->addAction(tr("Quit Velnora"), this, &StatusItem::quitRequested);
}
