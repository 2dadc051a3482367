/*
 * Lets a handler claim a Ctrl+V key press before the watched object sees it.
 */
#include "pastekeyfilter.h"

#include <QKeyEvent>

PasteKeyFilter::PasteKeyFilter(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)) {}

bool PasteKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_handler) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The mask drops flags such as the keypad one, while Ctrl+Shift+V still differs from
        // Ctrl+V and passes through.
        const Qt::KeyboardModifiers modifiers
            = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_V && modifiers == Qt::ControlModifier && m_handler())
            return true;
    }
    return QObject::eventFilter(watched, event);
}
