#pragma once

#include "chatsearch.h"
#include "threadstore.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QtQmlIntegration>

#include <atomic>
#include <memory>

class ChatSearchService;

// The chat switcher's list: the chats that match its query, at most 50, each with its title and
// date as the live index has them (a chat deleted meanwhile reads "Chat", without a date), its
// snippet, and for an empty query its Ctrl+digit hint. Every change of the query starts a search
// off the GUI thread; only the newest query's result is taken, older ones are dropped, and a
// finished search puts the highlight back on the first row.
class ChatSwitcherModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int listHeight READ listHeight NOTIFY countChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)

public:
    enum Role { ChatIdRole = Qt::UserRole + 1, TitleRole, SnippetRole, DateRole, HintRole };
    Q_ENUM(Role)

    static constexpr int maxRows = 50;

    explicit ChatSwitcherModel(QObject *parent = nullptr);
    ~ChatSwitcherModel() override;

    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);
    QString query() const
    {
        return m_query;
    }
    void setQuery(const QString &query);
    int selected() const
    {
        return m_selected;
    }
    int listHeight() const;
    // "No chat matches", or "No chats yet" while nothing is stored.
    QString emptyText() const;
    // The search service; the shared one unless set before the store.
    void setService(ChatSearchService *service)
    {
        m_service = service;
    }
    // Every match of the last search taken, beyond the listed 50 too.
    const QList<ChatSearch::Match> &matches() const
    {
        return m_matches;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Arrows: the highlight moves by `delta`, stopping at the first and the last listed row.
    Q_INVOKABLE void moveSelection(int delta);
    // Return: asks to open the highlighted chat; nothing without one.
    Q_INVOKABLE void openSelected();
    // A click on a row: asks to open that row's chat, whatever row is highlighted.
    Q_INVOKABLE void open(int row);

Q_SIGNALS:
    void threadStoreChanged();
    void queryChanged();
    void selectedChanged();
    void countChanged();
    void emptyTextChanged();
    void openRequested(const QString &chatId);
    // A search's result was taken (on the GUI thread).
    void searchFinished();

private:
    void startSearch();
    void takeMatches(QList<ChatSearch::Match> matches);
    void noteIndex();
    void setSelected(int selected);

    QPointer<ThreadStore> m_threadStore;
    ChatSearchService *m_service = nullptr;
    QString m_query;
    QList<ChatSearch::Match> m_matches;
    int m_selected = 0;
    QHash<QUuid, qsizetype> m_indexPositions;  // by id, the last position in the index
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    QTimer m_dateRefresh;
};
