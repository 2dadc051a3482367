#pragma once

#include "hubresultsmodel.h"
#include "settingsstore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration>

namespace QCoro {
template <typename T>
class Task;
}

// The pane's model hub search: each change of the query waits for a pause in typing, then asks
// the hub once; an answer overtaken by a newer query is dropped, so the list never shows hits
// for an older one. Queries under two characters ask nothing and clear the list.
class HubSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the local-model setup")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(HubResultsModel *results READ results CONSTANT)
    // The trimmed query when it names one exact tag, else empty.
    Q_PROPERTY(QString exactTag READ exactTag NOTIFY queryChanged)
    Q_PROPERTY(bool showsNoResults READ showsNoResults NOTIFY stateChanged)

public:
    // The user-defaults key of the hub's API address; missing: the public hub; empty: no search.
    static const QString baseURLKey;
    static constexpr int pauseMs = 350;

    explicit HubSearch(QObject *parent = nullptr);

    void setStore(SettingsStore *store)
    {
        m_store = store;
    }
    void setInstalledGB(qint64 gb)
    {
        m_installedGB = gb;
    }

    QString query() const
    {
        return m_query;
    }
    void setQuery(const QString &query);
    bool isSearching() const
    {
        return m_searching;
    }
    HubResultsModel *results() const
    {
        return m_results;
    }
    QString exactTag() const;
    bool showsNoResults() const;

Q_SIGNALS:
    void queryChanged();
    void stateChanged();

private:
    void search();
    QCoro::Task<void> ask(quint64 generation, QString query);
    QString hubBaseURL() const;

    QPointer<SettingsStore> m_store;
    HubResultsModel *m_results;  // a child
    QTimer m_pause;
    QString m_query;
    bool m_searching = false;
    quint64 m_generation = 0;
    qint64 m_installedGB = 0;
};
