/*
 * Turns text into key clicks in order; characters must be Latin-1.
 */
#include "chatscreen.h"

void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
