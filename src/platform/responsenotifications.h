#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Desktop notifications that announce a finished answer, offering a "Copy" action. The whole
// answer stays here with the notification that showed it, for the action to copy, however
// short the body was. Posting never waits for the desktop and reports nothing back. Lives on
// the GUI thread.
class ResponseNotifications : public QObject {
    Q_OBJECT
public:
    // The action that copies the answer, and the one of a click on the notification itself.
    static inline const QString copyAction = QStringLiteral("COPY_RESPONSE");
    static inline const QString defaultAction = QStringLiteral("default");

    using QObject::QObject;

    virtual void post(const QString &title, const QString &body, const QString &responseText) = 0;

    // Notifications of the desktop's notification server on the session bus.
    static std::unique_ptr<ResponseNotifications> create();

Q_SIGNALS:
    // The user chose `action` on one of our notifications; `responseText` is that answer, empty
    // when it is not known.
    void responded(const QString &action, const QString &responseText);
};
