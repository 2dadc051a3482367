#pragma once

#include "threadstore.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QtQmlIntegration>
#include <functional>

// The most recent saved chats for the empty chat's "Recent" list: the first entries of the thread
// index (newest first), with how long ago each was changed, kept current by a timer while shown.
// Roles: chatId, title, date.
class RecentThreadsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The empty state's model keeps its recent chats.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ChatIdRole = Qt::UserRole + 1, TitleRole, DateRole };
    Q_ENUM(Role)

    static constexpr int limit = 6;

    explicit RecentThreadsModel(QObject *parent = nullptr);

    void setThreadStore(ThreadStore *store);
    // The clock the dates are measured against; the system clock when not set.
    void setClock(std::function<QDateTime()> now);
    // How often the dates are brought up to date.
    void setRefreshInterval(int milliseconds)
    {
        m_refresh.setInterval(milliseconds);
    }
    int count() const
    {
        return int(m_rows.size());
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void reload();

    QPointer<ThreadStore> m_threadStore;
    QList<ThreadIndexEntry> m_rows;
    std::function<QDateTime()> m_now;
    QTimer m_refresh;
};
