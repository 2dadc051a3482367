/*
 * Offers the command bar's state and the active chat to QML as simple values. The getters read the
 * view model or the thread store afresh on each call and fall back to an empty, false or zero
 * value while that source is unset. Change signals of the two sources are passed on as this
 * object's own, so bindings know when to read again. Replacing a source goes through emitAll(),
 * because the values derived from it may have changed at once. The one value remembered here is
 * the last announced chat id.
 */
#include "commandbarvalues.h"

#include "commandbarviewmodel.h"
#include "objectbinding.h"
#include "threadstore.h"

#include <QVariantMap>

CommandBarValues::CommandBarValues(QObject *parent) : QObject(parent) {}

CommandBarViewModel *CommandBarValues::viewModel() const
{
    return m_viewModel;
}

void CommandBarValues::setViewModel(CommandBarViewModel *viewModel)
{
    // The view model's signals are connected straight to signals of this object, with no slot
    // between. Nothing has to be copied, since a binding that hears the signal calls the getter
    // again.
    const bool changed = rebind(m_viewModel, viewModel, this, [this](CommandBarViewModel *model) {
        connect(model, &CommandBarViewModel::stateChanged, this, &CommandBarValues::stateChanged);
        connect(model, &CommandBarViewModel::contextTextChanged, this, &CommandBarValues::contextChanged);
        connect(model, &CommandBarViewModel::attachmentsChanged, this, &CommandBarValues::attachmentsChanged);
        connect(model, &CommandBarViewModel::previewCitationChanged, this, &CommandBarValues::previewChanged);
        connect(model, &CommandBarViewModel::lastTokenUsageChanged, this, &CommandBarValues::tokenUsageChanged);
    });
    if (!changed)
        return;
    Q_EMIT viewModelChanged();
    emitAll();
}

ThreadStore *CommandBarValues::threadStore() const
{
    return m_threadStore;
}

void CommandBarValues::setThreadStore(ThreadStore *store)
{
    const bool changed = rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
        // Goes through a slot instead of straight to a signal, because the id has to be compared
        // with the last one first.
        connect(threads, &ThreadStore::activeThreadChanged, this, &CommandBarValues::noteActiveThread);
    });
    if (!changed)
        return;
    Q_EMIT threadStoreChanged();
    emitAll();
}

void CommandBarValues::emitAll()
{
    Q_EMIT stateChanged();
    Q_EMIT contextChanged();
    Q_EMIT attachmentsChanged();
    Q_EMIT previewChanged();
    Q_EMIT tokenUsageChanged();
    // Needed after a change of view model too: followUpSuggestions reads the view model but is
    // announced through activeThreadChanged.
    noteActiveThread();
}

// Title and temporary flag can change while the id stays, so activeThreadChanged goes out on each
// call. A save of chat A emits only that signal; a switch from A to B emits activeThreadIdChanged
// as well.
void CommandBarValues::noteActiveThread()
{
    Q_EMIT activeThreadChanged();
    const QString id = activeThreadId();
    if (id == m_activeThreadId)
        return;
    // Stored before the signal, so a handler that leads back here finds the id already current and
    // does not announce it twice.
    m_activeThreadId = id;
    Q_EMIT activeThreadIdChanged();
}

QString CommandBarValues::stateKind() const
{
    if (!m_viewModel)
        return QStringLiteral("empty");
    switch (m_viewModel->state().kind()) {
    case BarState::Kind::WithContext:
        return QStringLiteral("withContext");
    case BarState::Kind::Loading:
        return QStringLiteral("loading");
    case BarState::Kind::Error:
        return QStringLiteral("error");
    case BarState::Kind::Done:
        return QStringLiteral("done");
    // Shares the return below with values outside the enumeration. Without a default case,
    // compilers can warn when a kind is added and not handled here.
    case BarState::Kind::Empty:
        break;
    }
    return QStringLiteral("empty");
}

QString CommandBarValues::stateText() const
{
    return m_viewModel ? m_viewModel->state().text() : QString();
}

bool CommandBarValues::hasContext() const
{
    // Tells a missing context from one that is an empty text; contextText() returns an empty
    // string for both.
    return m_viewModel && m_viewModel->contextText().has_value();
}

QString CommandBarValues::contextText() const
{
    return m_viewModel ? m_viewModel->contextText().value_or(QString()) : QString();
}

QVariantList CommandBarValues::attachments() const
{
    QVariantList list;
    if (!m_viewModel)
        return list;
    for (const FileAttachment &attachment : m_viewModel->attachments()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), attachment.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("filename"), attachment.filename},
            {QStringLiteral("isImage"), attachment.isImage()},
        });
    }
    return list;
}

int CommandBarValues::attachmentCount() const
{
    return m_viewModel ? int(m_viewModel->attachments().size()) : 0;
}

bool CommandBarValues::hasPreview() const
{
    return m_viewModel && m_viewModel->previewCitation().has_value();
}

QString CommandBarValues::activeThreadId() const
{
    if (!m_threadStore || !m_threadStore->activeThread())
        return {};
    return m_threadStore->activeThread()->id.toString(QUuid::WithoutBraces);
}

QString CommandBarValues::activeThreadTitle() const
{
    if (!m_threadStore || !m_threadStore->activeThread())
        return {};
    return m_threadStore->activeThread()->title;
}

bool CommandBarValues::isTemporaryChat() const
{
    return m_threadStore && m_threadStore->activeThread() && m_threadStore->activeThread()->isTemporary;
}

QStringList CommandBarValues::followUpSuggestions() const
{
    return m_viewModel ? m_viewModel->followUpSuggestions() : QStringList();
}

bool CommandBarValues::hasTokenUsage() const
{
    return m_viewModel && m_viewModel->lastTokenUsage().has_value();
}

double CommandBarValues::inputTokens() const
{
    // hasTokenUsage() checks both the view model and the optional, which makes the two
    // dereferences valid.
    return hasTokenUsage() ? double(m_viewModel->lastTokenUsage()->input) : 0;
}

double CommandBarValues::outputTokens() const
{
    return hasTokenUsage() ? double(m_viewModel->lastTokenUsage()->output) : 0;
}
