#pragma once

#include "settingsstore.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

// Asks `store` to list the local server's models again each time it becomes active (with a store
// set), as a view that shows them comes on screen or starts showing the local backend. The
// store's own lists carry the answer; a refresh that a newer one overtakes writes nothing.
class LocalModelsRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit LocalModelsRefresh(QObject *parent = nullptr);

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    bool isActive() const
    {
        return m_active;
    }
    void setActive(bool active);

Q_SIGNALS:
    void storeChanged();
    void activeChanged();

private:
    void refreshIfActive();

    QPointer<SettingsStore> m_store;
    bool m_active = false;
};
