/*
 * Picks the X11 capture when one can be made, and otherwise the one that reads only the clipboard.
 */
#include "selectioncapture.h"

#include "nullselectioncapture.h"
#include "x11selectioncapture.h"

std::unique_ptr<SelectionCapture> SelectionCapture::create()
{
    if (std::unique_ptr<SelectionCapture> x11 = X11SelectionCapture::create())
        return x11;
    return std::make_unique<NullSelectionCapture>();
}
