/*
 * Tests a press against the application's window frames once an open dialog is ruled out; with no
 * windows, every press is outside.
 */
#include "outsideclickrule.h"

#include <algorithm>

bool OutsideClickRule::isOutside(const QPoint &pointer, const QList<AppWindow> &windows)
{
    const bool dialogOpen
        = std::any_of(windows.cbegin(), windows.cend(), [](const AppWindow &w) { return w.isDialog; });
    if (dialogOpen)
        return false;
    return std::none_of(windows.cbegin(), windows.cend(),
                        [&pointer](const AppWindow &w) { return w.frame.contains(pointer); });
}
