#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Whether a press somewhere on the desktop is a click outside the application, which closes an
// unpinned panel. A visible file dialog of ours keeps the panel open whatever is clicked, since the
// dialog belongs to it.
class OutsideClickRule {
public:
    struct AppWindow {
        QRect frame;
        bool isDialog = false;
    };

    // `windows` are the application's visible windows.
    static bool isOutside(const QPoint &pointer, const QList<AppWindow> &windows);
};
