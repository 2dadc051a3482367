#pragma once

#include "appbusservice.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Keeps one running instance per session through the session-bus name: owning a name is atomic, so
// the first start wins and exports AppBusService; a later start finds the name taken and hands its
// request to the running one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,  // we own the name and serve AppBusService
        Secondary,  // another instance owns it
        NoBus,  // no session bus: run alone, unguarded
    };

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Role claim();
    Role role() const
    {
        return m_role;
    }
    AppBusService *service()
    {
        return &m_service;
    }

    // Asks the running instance to toggle its panel; false with `error` set when it does not answer.
    bool forwardToggle(QString *error = nullptr, int timeoutMs = 5000);

private:
    QDBusConnection m_bus;
    AppBusService m_service;
    Role m_role = Role::NoBus;
    bool m_objectRegistered = false;
};
