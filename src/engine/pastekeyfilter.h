#pragma once

#include <QObject>
#include <functional>

// Watches the panel's key presses for Ctrl+V and offers the paste to a handler first; the key
// is swallowed only when the handler took the paste. Install it on the panel window.
class PasteKeyFilter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    explicit PasteKeyFilter(Handler handler, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
};
