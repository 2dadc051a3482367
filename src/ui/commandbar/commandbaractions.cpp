/*
 * Forwards the user's actions on the command bar to a view model that it does not own. The pointer
 * is a QPointer that may be unset or cleared when the view model is destroyed, so the actions
 * check it and otherwise do nothing or return false. Most are plain hand-offs; the removal order,
 * the filtering of dropped files and the fill-then-submit steps are decided here.
 */
#include "commandbaractions.h"

#include "commandbarviewmodel.h"
#include "objectbinding.h"

#include <algorithm>

CommandBarActions::CommandBarActions(QObject *parent) : QObject(parent) {}

CommandBarViewModel *CommandBarActions::viewModel() const
{
    return m_viewModel;
}

void CommandBarActions::setViewModel(CommandBarViewModel *viewModel)
{
    if (rebind(m_viewModel, viewModel, this, [](CommandBarViewModel *) {}))
        Q_EMIT viewModelChanged();
}

void CommandBarActions::submit()
{
    if (m_viewModel)
        m_viewModel->submit();
}

bool CommandBarActions::recallLastQuery()
{
    return m_viewModel && m_viewModel->recallLastQuery();
}

// Removes one thing per call: with two attachments and a context, three calls return true and the
// fourth false.
bool CommandBarActions::removeLastPending()
{
    if (!m_viewModel)
        return false;
    if (!m_viewModel->attachments().isEmpty()) {
        m_viewModel->removeAttachment(m_viewModel->attachments().constLast().id);
        return true;
    }
    if (m_viewModel->contextText()) {
        m_viewModel->clearContext();
        return true;
    }
    return false;
}

void CommandBarActions::dismissContext()
{
    if (m_viewModel)
        m_viewModel->clearContext();
}

void CommandBarActions::removeAttachment(const QString &id)
{
    // Text that is not a valid UUID becomes the null QUuid and is still passed on.
    if (m_viewModel)
        m_viewModel->removeAttachment(QUuid::fromString(id));
}

bool CommandBarActions::carriesFiles(const QList<QUrl> &urls)
{
    // An empty list gives false.
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

void CommandBarActions::addDroppedUrls(const QList<QUrl> &urls)
{
    if (!m_viewModel)
        return;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            m_viewModel->addAttachment(url);
    }
}

void CommandBarActions::pickAttachment()
{
    if (m_viewModel)
        m_viewModel->pickAttachment();
}

void CommandBarActions::retry()
{
    if (m_viewModel)
        m_viewModel->retryLast();
}

void CommandBarActions::chooseFollowUp(int index)
{
    if (!m_viewModel)
        return;
    // The local copy keeps the chosen question valid even if hiding the overlay changes the
    // suggestions. An index from an outdated view is dropped by the range check.
    const QStringList questions = m_viewModel->followUpSuggestions();
    if (index < 0 || index >= questions.size())
        return;
    m_viewModel->setShowFollowUps(false);
    // The text must be in place before submit(), which takes no argument and relies on the view
    // model's input.
    m_viewModel->setInputText(questions.at(index));
    submit();
}

void CommandBarActions::chooseCommand(const QString &usage)
{
    if (!m_viewModel)
        return;
    m_viewModel->setInputText(usage);
    // A usage such as "/add " only fills the input and waits for its argument, while "/list" is
    // sent at once.
    if (!usage.endsWith(QLatin1Char(' ')))
        submit();
}
