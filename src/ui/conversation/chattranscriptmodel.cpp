/*
 * Lists the active chat's stored messages, followed by at most one live row made from the command
 * bar's state. A change of the active thread resets or patches the stored rows, and a change of
 * state adds, updates or removes the live row. Both handlers note the summary values and the
 * message with actions before they change anything, then compare afterwards, so that only real
 * differences are signalled.
 */
#include "chattranscriptmodel.h"

#include "commandbarviewmodel.h"
#include "groundingvalue.h"
#include "objectbinding.h"
#include "threadstore.h"

namespace {

// Gives one row per stored message in the same order, and no rows without a thread.
QList<TranscriptRow> rowsOf(const std::optional<ChatThread> &thread)
{
    QList<TranscriptRow> rows;
    if (!thread)
        return rows;
    rows.reserve(thread->messages.size());
    for (const StoredMessage &message : thread->messages)
        rows.append(TranscriptRow::from(message));
    return rows;
}

}  // namespace

ChatTranscriptModel::ChatTranscriptModel(QObject *parent) : QAbstractListModel(parent) {}

ThreadStore *ChatTranscriptModel::threadStore() const
{
    return m_threadStore;
}

void ChatTranscriptModel::setThreadStore(ThreadStore *store)
{
    const bool changed = rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
        connect(threads, &ThreadStore::activeThreadChanged, this, &ChatTranscriptModel::followActiveThread);
    });
    if (!changed)
        return;
    Q_EMIT threadStoreChanged();
    // The signal tells only of later changes, so the thread that is already active has to be read
    // here.
    followActiveThread();
}

CommandBarViewModel *ChatTranscriptModel::viewModel() const
{
    return m_viewModel;
}

void ChatTranscriptModel::setViewModel(CommandBarViewModel *viewModel)
{
    const bool changed = rebind(m_viewModel, viewModel, this, [this](CommandBarViewModel *model) {
        connect(model, &CommandBarViewModel::stateChanged, this, &ChatTranscriptModel::followState);
    });
    if (!changed)
        return;
    Q_EMIT viewModelChanged();
    // With the view model taken away, this falls back to the empty bar state, so nothing of the
    // old one's state stays behind.
    followState();
}

QString ChatTranscriptModel::liveText() const
{
    return m_state.kind() == BarState::Kind::Loading ? m_state.text() : QString();
}

bool ChatTranscriptModel::showsEmptyState() const
{
    return m_rows.isEmpty() && m_state.kind() != BarState::Kind::Loading;
}

int ChatTranscriptModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The live row comes after the stored ones: with three messages it is row 3 and the count is
    // 4.
    return int(m_rows.size()) + (m_live.isShown() ? 1 : 0);
}

QVariant ChatTranscriptModel::data(const QModelIndex &index, int role) const
{
    // This also checks the row against rowCount(), so below a row equal to m_rows.size() can only
    // be the live row, and any other row is a valid position in m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (row == m_rows.size()) {
        // The live row has no stored message behind it. It answers the message roles with empty
        // values instead of an invalid QVariant, so a delegate can read each role without looking
        // at the kind first. A role added for messages needs an answer here too.
        switch (role) {
        case KindRole:
            return LiveRow::kindName(m_live.kind);
        case TextRole:
        case Qt::DisplayRole:
            return m_live.text;
        case ShowActionsRole:
            return false;
        case MessageIdRole:
        case MessageRoleRole:
        case ContextTextRole:
        case UsageTextRole:
            return QString();
        case AttachmentNamesRole:
        case ToolSummariesRole:
        case ToolDetailsRole:
        case KBSourcesRole:
            return QStringList();
        case HasGroundingRole:
        case StoppedRole:
            return false;
        case GroundingRole:
            return QVariant::fromValue(GroundingValue());
        }
        return {};
    }
    const TranscriptRow &message = m_rows.at(row);
    switch (role) {
    case KindRole:
        return TranscriptRow::kindName(message.kind);
    case MessageIdRole:
        return message.id.toString(QUuid::WithoutBraces);
    case MessageRoleRole:
        return StoredMessage::roleRawValue(message.role);
    case TextRole:
    case Qt::DisplayRole:
        return message.text;
    case ShowActionsRole:
        return row == actionsRow();
    case AttachmentNamesRole:
        return message.attachmentNames;
    case ContextTextRole:
        return message.contextText;
    case ToolSummariesRole:
        return message.toolSummaries;
    case ToolDetailsRole:
        return message.toolDetails;
    case UsageTextRole:
        return message.usageText;
    case KBSourcesRole:
        return message.kbSources;
    case HasGroundingRole:
        return message.hasGrounding;
    case GroundingRole:
        return QVariant::fromValue(GroundingValue{message.grounding});
    case StoppedRole:
        return message.stopped;
    }
    return {};
}

QHash<int, QByteArray> ChatTranscriptModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {StoppedRole, "stopped"},
        {MessageIdRole, "messageId"},
        {MessageRoleRole, "messageRole"},
        {TextRole, "text"},
        {ShowActionsRole, "showActions"},
        {AttachmentNamesRole, "attachmentNames"},
        {ContextTextRole, "contextText"},
        {ToolSummariesRole, "toolSummaries"},
        {ToolDetailsRole, "toolDetails"},
        {UsageTextRole, "usageText"},
        {KBSourcesRole, "kbSources"},
        {HasGroundingRole, "hasGrounding"},
        {GroundingRole, "grounding"},
    };
}

int ChatTranscriptModel::actionsRow() const
{
    // Only a stored answer ends the chat in the done state shows its actions; a tool row or a
    // question at the end shows none.
    if (m_state.kind() != BarState::Kind::Done || m_rows.isEmpty())
        return -1;
    const TranscriptRow &last = m_rows.constLast();
    if (last.kind != TranscriptRow::Kind::Message || last.role != StoredMessage::Role::Assistant)
        return -1;
    // Counts stored rows only, so a live row below does not shift the result.
    return int(m_rows.size()) - 1;
}

// Names the message by id and not by row, because a row number noted before rows are removed or
// inserted may belong to another message afterwards.
std::optional<QUuid> ChatTranscriptModel::actionsMessageId() const
{
    const int row = actionsRow();
    if (row < 0)
        return std::nullopt;
    return m_rows.at(row).id;
}

// Must run once the rows and the state are final. When a question is appended after a finished
// answer, `before` is the answer and there is no `after`, so the answer's row is announced and
// loses its actions.
void ChatTranscriptModel::updateActionsRow(const std::optional<QUuid> &before)
{
    const std::optional<QUuid> after = actionsMessageId();
    if (before == after)
        return;
    const auto changed = [this](const QUuid &id) {
        // Searched from the end, where the row with actions usually is. An id that is not found
        // belongs to a removed row, which needs no announcement.
        for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
            if (m_rows.at(row).id == id) {
                const QModelIndex at = index(row);
                Q_EMIT dataChanged(at, at, {ShowActionsRole});
                return;
            }
        }
    };
    if (before)
        changed(*before);
    if (after)
        changed(*after);
}

// The arguments are the values from before the change; callers have to read them before touching
// the rows or the state, or no difference would be seen.
void ChatTranscriptModel::emitSummaryChanges(int count, const QString &live, bool empty)
{
    if (count != messageCount())
        Q_EMIT messageCountChanged();
    if (live != liveText())
        Q_EMIT liveTextChanged();
    if (empty != showsEmptyState())
        Q_EMIT showsEmptyStateChanged();
}

void ChatTranscriptModel::followActiveThread()
{
    const int count = messageCount();
    const QString live = liveText();
    const bool empty = showsEmptyState();
    const std::optional<QUuid> actions = actionsMessageId();

    // Gives the reference below something to bind to when there is no store, so it has to live as
    // long as that reference.
    const std::optional<ChatThread> none;
    const std::optional<ChatThread> &thread = m_threadStore ? m_threadStore->activeThread() : none;
    // No thread counts as the null id, so going from a chat to none takes the reset path as well.
    const QUuid id = thread ? thread->id : QUuid();
    QList<TranscriptRow> rows = rowsOf(thread);

    if (id != m_threadId) {
        // Another chat: its rows have nothing in common with the ones shown.
        beginResetModel();
        m_threadId = id;
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT threadIdChanged();
        // After a reset views read every role again, so the actions need no announcement of their
        // own.
        emitSummaryChanges(count, live, empty);
        return;
    }

    // The same chat: keep the rows both lists share, in order, and tell what differs.
    qsizetype shared = 0;
    // Stops at the first id that differs. From A B C to A B D E, two rows are shared, row 2 is
    // removed, and D and E are inserted as rows 2 and 3. A message missing from the middle
    // therefore makes all rows after it go and come back.
    while (shared < m_rows.size() && shared < rows.size() && m_rows.at(shared).id == rows.at(shared).id) {
        if (!(m_rows.at(shared) == rows.at(shared))) {
            m_rows[shared] = rows.at(shared);
            const QModelIndex at = index(int(shared));
            Q_EMIT dataChanged(at, at);
        }
        ++shared;
    }
    if (shared < m_rows.size()) {
        // The range ends at the last stored row and not at rowCount() - 1, so the live row below
        // stays.
        beginRemoveRows({}, int(shared), int(m_rows.size()) - 1);
        m_rows.remove(shared, m_rows.size() - shared);
        endRemoveRows();
    }
    if (shared < rows.size()) {
        // The list now holds exactly the shared rows, so the new ones go in at that position,
        // above the live row.
        beginInsertRows({}, int(shared), int(rows.size()) - 1);
        m_rows.append(rows.mid(shared));
        endInsertRows();
    }
    updateActionsRow(actions);
    emitSummaryChanges(count, live, empty);
}

void ChatTranscriptModel::followState()
{
    const int count = messageCount();
    const QString live = liveText();
    const bool empty = showsEmptyState();
    const std::optional<QUuid> actions = actionsMessageId();

    m_state = m_viewModel ? m_viewModel->state() : BarState::empty();
    const LiveRow next = LiveRow::from(m_state);
    const int liveIndex = int(m_rows.size());
    // rowCount() depends on m_live, so m_live may change only between the begin and end calls;
    // otherwise views would see a count that does not fit the announced rows.
    if (!m_live.isShown() && next.isShown()) {
        beginInsertRows({}, liveIndex, liveIndex);
        m_live = next;
        endInsertRows();
    } else if (m_live.isShown() && !next.isShown()) {
        beginRemoveRows({}, liveIndex, liveIndex);
        m_live = next;
        endRemoveRows();
    } else if (m_live != next) {
        // The live row shows only a kind and a text, so the kind is announced only when it
        // differs.
        const QList<int> roles = m_live.kind == next.kind ? QList<int>{TextRole, Qt::DisplayRole}
                                                          : QList<int>{KindRole, TextRole, Qt::DisplayRole};
        m_live = next;
        const QModelIndex at = index(liveIndex);
        Q_EMIT dataChanged(at, at, roles);
    }
    // A state that becomes done can give the last answer its actions although no stored row
    // changed.
    updateActionsRow(actions);
    emitSummaryChanges(count, live, empty);
}
