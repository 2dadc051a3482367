#pragma once

#include "localmodelpulls.h"
#include "settingsstore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

namespace QCoro {
template <typename T>
class Task;
}

// The pane's leftover downloads: the blob files of the local server's store that no model needs,
// found off the GUI thread. Nothing is scanned or removed while any pull of the application runs,
// nor for a server on another machine. "Clean up" scans again and removes only the files both
// scans found, then scans once more.
class LeftoverCleanup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the local-model setup")
    Q_PROPERTY(qint64 reclaimableBytes READ reclaimableBytes NOTIFY changed)
    Q_PROPERTY(bool showsCard READ showsCard NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)

public:
    static constexpr qint64 cardThreshold = 50'000'000;

    explicit LeftoverCleanup(QObject *parent = nullptr);

    void setSources(SettingsStore *store, LocalModelPulls *pulls);
    // The store to look in; the server's own (see OllamaModelStore::location) unless set.
    void setStoreLocation(const QString &location)
    {
        m_location = location;
    }

    qint64 reclaimableBytes() const
    {
        return m_bytes;
    }
    QStringList orphanFiles() const
    {
        return m_files;
    }
    bool showsCard() const;
    QString sizeText() const;

    Q_INVOKABLE void scan();
    Q_INVOKABLE void cleanUp();

    // Whether the server's address names this machine, whose store we can see.
    static bool isOnThisMachine(const QString &baseURL);

Q_SIGNALS:
    void changed();
    // A scan's answer has been taken (for tests and measurements).
    void scanned();

private:
    QCoro::Task<void> runScan(quint64 generation);
    QCoro::Task<void> runCleanUp(quint64 generation, QStringList found);
    void apply(qint64 bytes, const QStringList &files);
    QString location() const;

    QPointer<SettingsStore> m_store;
    QPointer<LocalModelPulls> m_pulls;
    QString m_location;
    qint64 m_bytes = 0;
    QStringList m_files;
    quint64 m_generation = 0;
};
