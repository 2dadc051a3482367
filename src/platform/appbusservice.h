#pragma once

#include <QObject>
#include <QString>

// The object the running application exports on its session-bus name. Desktop shortcuts on sessions
// without a global grab (Wayland) call Toggle(); a second start of the program calls it too.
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

Q_SIGNALS:
    void toggleRequested();
    void showRequested();
};
