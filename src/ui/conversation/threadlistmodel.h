#pragma once

#include "threadindexentry.h"
#include "threadstore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQmlIntegration>

// The stored chats as the picker and the sidebar list them: the thread index in its own order
// (newest first), at most `limit` of them, the open chat marked. Rows follow the index and the
// open chat as they change, and their relative dates stay current. A temporary chat, which is not
// in the index, marks no row.
class ThreadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { ChatIdRole = Qt::UserRole + 1, TitleRole, DateRole, IsActiveRole };
    Q_ENUM(Role)

    explicit ThreadListModel(QObject *parent = nullptr);

    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);
    // 0 lists every chat.
    int limit() const
    {
        return m_limit;
    }
    void setLimit(int limit);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void threadStoreChanged();
    void limitChanged();
    void countChanged();

private:
    void reload();
    void noteActiveThread();
    QList<ThreadIndexEntry> listed() const;

    QPointer<ThreadStore> m_threadStore;
    int m_limit = 0;
    QList<ThreadIndexEntry> m_rows;
    QUuid m_activeId;
    QTimer m_dateRefresh;
};
