#pragma once

#include <QObject>
#include <QString>

// The object the running application exports on its session-bus name. Desktop shortcuts on sessions
// without a global grab (Wayland) call Toggle(); a second start of the program calls it too. Other
// applications (a file manager's action, a desktop shortcut over a selection) hand text over with
// SendSelection(), which opens the chat with that text as its context.
class AppBusService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.velnora.Velnora")
public:
    static inline const QString serviceName = QStringLiteral("app.velnora.Velnora");
    static inline const QString objectPath = QStringLiteral("/app/velnora/Velnora");
    static inline const QString interfaceName = QStringLiteral("app.velnora.Velnora");

    using QObject::QObject;

public Q_SLOTS:
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void SendSelection(const QString &text);

Q_SIGNALS:
    void toggleRequested();
    void showRequested();
    void selectionSent(const QString &text);
};
