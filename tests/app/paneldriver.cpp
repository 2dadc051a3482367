/*
 * Drives the panel in the test's own process with synthetic mouse and key events sent to its
 * window. Items are looked up by name under the panel's root object; typeInto and pasteInto chain
 * reveal and click, then wait for focus before sending keys. The waits keep the event loop
 * running, and failures come back as false, so callers must check the result.
 */
#include "paneldriver.h"

#include "appdelegate.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "statusitem.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

PanelDriver::PanelDriver(AppDelegate &delegate) : m_delegate(delegate) {}

FloatingPanelController &PanelDriver::controller() const
{
    return *m_delegate.panelController();
}

FloatingPanel &PanelDriver::panel() const
{
    return controller().panel();
}

QQuickItem *PanelDriver::item(const char *name) const
{
    return findItem(panel().rootObject(), QLatin1String(name));
}

QAction *PanelDriver::menuAction(StatusItem *item, const QString &text)
{
    item->rebuildMenu();
    for (QAction *action : item->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QPoint PanelDriver::center(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool PanelDriver::openSettingsPage(const char *page, const char *shown)
{
    QAction *action = menuAction(m_delegate.statusItem(), QStringLiteral("Settings…"));
    if (!action)
        return false;
    action->trigger();
    const QByteArray entry = QByteArrayLiteral("sidebar.") + page;
    // The screen can switch before the sidebar is built, so both are awaited; page "general" looks
    // for "sidebar.general".
    if (!QTest::qWaitFor([&] { return controller().screen() == PanelScreen::Settings && item(entry.constData()); },
                         15000))
        return false;
    return click(item(entry.constData())) && QTest::qWaitFor([&] { return item(shown); }, 15000);
}

bool PanelDriver::reveal(QQuickItem *target, qreal above)
{
    if (!target || !QQuickTest::qWaitForPolish(&panel()))
        return false;
    // The nearest flickable ancestor is the one scrolled. A target without one gives false, even
    // if it is already visible.
    for (QQuickItem *up = target->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        QQuickItem *content = up->property("contentItem").value<QQuickItem *>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // With content 1000 high in a view of 400, most is 600: a target at 300 with above 40
        // scrolls to 260, one at 900 stops at 600. Content shorter than the view gives 0, which
        // keeps the clamp's bounds in order.
        const qreal most = std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
        up->setProperty("contentY", std::clamp<qreal>(y - above, 0, most));
        return QQuickTest::qWaitForPolish(&panel());
    }
    return false;
}

bool PanelDriver::click(QQuickItem *target)
{
    QQuickItem *root = panel().rootObject();
    // The click lands at the target's scene position, which is only right once the root fills the
    // window and the layout is done.
    if (!target || !QTest::qWaitFor([&] { return root->size() == QSizeF(panel().size()); }, 15000)
        || !QQuickTest::qWaitForPolish(&panel()))
        return false;
    QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
    return true;
}

bool PanelDriver::typeInto(const char *field, const QString &text, int delayMs)
{
    QQuickItem *target = item(field);
    if (!reveal(target) || !click(target) || !QTest::qWaitFor([&] { return target->hasActiveFocus(); }, 5000))
        return false;
    QTest::keyClick(&panel(), Qt::Key_A, Qt::ControlModifier);
    // The first key replaces the selection, so an empty text leaves the old content. Characters
    // must be Latin-1, as toLatin1 turns others into 0.
    for (const QChar c : text)
        QTest::keyClick(&panel(), c.toLatin1(), Qt::NoModifier, delayMs);
    return true;
}

bool PanelDriver::pasteInto(const char *field, const QString &text)
{
    QQuickItem *target = item(field);
    if (!reveal(target) || !click(target) || !QTest::qWaitFor([&] { return target->hasActiveFocus(); }, 5000))
        return false;
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&panel(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&panel(), Qt::Key_V, Qt::ControlModifier);
    // Success needs the field to hold exactly the pasted text; one that reformats its input times
    // out as false.
    return QTest::qWaitFor([&] { return target->property("text").toString() == text; }, 5000);
}

bool PanelDriver::shoot(const char *name, const char *top, qreal above)
{
    return reveal(item(top), above) && QQuickTest::qWaitForPolish(&panel())
        && settledPicture(panel()).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
}
