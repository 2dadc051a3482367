#pragma once

#include "barstate.h"
#include "commandbarviewmodel.h"
#include "threadstore.h"
#include "transcriptrow.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QtQmlIntegration>

// The transcript as a list: one row per stored message of the active chat, then one live row for
// the answer in progress or the error. It follows the thread store and the view model and tells
// its views only what changed: a streamed delta changes the live row alone, a stored message
// inserts one row, and only a switch to another chat resets the list.
class ChatTranscriptModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY messageCountChanged)
    Q_PROPERTY(QString threadId READ threadId NOTIFY threadIdChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY showsEmptyStateChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        MessageIdRole,
        MessageRoleRole,
        TextRole,
        ShowActionsRole,
        AttachmentNamesRole,
        ContextTextRole,
        ToolSummariesRole,
        ToolDetailsRole,
        UsageTextRole,
        KBSourcesRole,
        HasGroundingRole,
        GroundingRole,
        StoppedRole,
    };
    Q_ENUM(Role)

    explicit ChatTranscriptModel(QObject *parent = nullptr);

    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);
    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);

    // The active chat's number of messages, tool rows included; 0 without a chat.
    int messageCount() const
    {
        return int(m_rows.size());
    }
    QString threadId() const
    {
        return m_threadId.isNull() ? QString() : m_threadId.toString(QUuid::WithoutBraces);
    }
    // The text of the loading state, empty in every other state: what the transcript follows
    // while an answer streams.
    QString liveText() const;
    // No chat or no message, and nothing loading.
    bool showsEmptyState() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void threadStoreChanged();
    void viewModelChanged();
    void messageCountChanged();
    void threadIdChanged();
    void liveTextChanged();
    void showsEmptyStateChanged();

private:
    void followActiveThread();
    void followState();
    // The row that shows the action row, or -1.
    int actionsRow() const;
    void updateActionsRow(const std::optional<QUuid> &before);
    std::optional<QUuid> actionsMessageId() const;
    void emitSummaryChanges(int count, const QString &live, bool empty);

    QPointer<ThreadStore> m_threadStore;
    QPointer<CommandBarViewModel> m_viewModel;
    QUuid m_threadId;
    QList<TranscriptRow> m_rows;
    BarState m_state = BarState::empty();
    LiveRow m_live;
};
