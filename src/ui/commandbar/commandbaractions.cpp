#include "commandbaractions.h"

#include "commandbarviewmodel.h"
#include "fileattachment.h"
#include "fileattachmentpicker.h"
#include "threadstore.h"

#include <QCoroTask>

namespace {

using QueryMode = CommandBarViewModel::QueryMode;

// The view model's operations that the chat screen calls, as far as the view model offers them.
template<typename VM>
concept Submits = requires(VM &m) { m.submit(); };
template<typename VM>
concept RecallsQueries = requires(VM &m) { { m.recallLastQuery() } -> std::convertible_to<bool>; };
template<typename VM>
concept Retries = requires(VM &m) { m.retryLast(); };
template<typename VM>
concept AddsAttachments = requires(VM &m, const QUrl &url) { m.addAttachment(url); };
template<typename VM>
concept RemovesAttachments = requires(VM &m, const QUuid &id) { m.removeAttachment(id); };
template<typename VM>
concept ClearsContext = requires(VM &m) { m.clearContext(); };
template<typename VM>
concept PicksAttachments = requires(VM &m) { m.pickAttachment(); };

std::optional<QString> lastQuestion(const ThreadStore *threads)
{
    if (!threads || !threads->activeThread())
        return std::nullopt;
    const QList<StoredMessage> &messages = threads->activeThread()->messages;
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        if (message->role == StoredMessage::Role::User)
            return message->content;
    }
    return std::nullopt;
}

template<typename VM>
void submitOn(VM &vm)
{
    if constexpr (Submits<VM>) {
        vm.submit();
    } else {
        const QString text = vm.inputText().trimmed();
        if (text.isEmpty())
            return;
        vm.setActiveMode(QueryMode::normal);
        vm.setInputText(QString());
        vm.send(text, vm.attachments(), QueryMode::normal);
    }
}

template<typename VM>
bool recallOn(VM &vm, const ThreadStore *threads)
{
    if constexpr (RecallsQueries<VM>) {
        return vm.recallLastQuery();
    } else {
        if (!vm.inputText().isEmpty())
            return false;
        const std::optional<QString> question = lastQuestion(threads);
        if (!question)
            return false;
        vm.setInputText(*question);
        return true;
    }
}

template<typename VM>
void retryOn(VM &vm, const ThreadStore *threads)
{
    if constexpr (Retries<VM>) {
        vm.retryLast();
    } else {
        if (const std::optional<QString> question = lastQuestion(threads))
            vm.send(*question, {}, QueryMode::normal);
    }
}

template<typename VM>
bool removeLastPendingOn(VM &vm)
{
    if constexpr (RemovesAttachments<VM>) {
        if (!vm.attachments().isEmpty()) {
            vm.removeAttachment(vm.attachments().constLast().id);
            return true;
        }
    }
    if constexpr (ClearsContext<VM>) {
        if (vm.contextText()) {
            vm.clearContext();
            return true;
        }
    }
    return false;
}

template<typename VM>
void removeAttachmentOn(VM &vm, const QUuid &id)
{
    if constexpr (RemovesAttachments<VM>)
        vm.removeAttachment(id);
}

// A loaded text file goes into the input under its name, after a blank line when the input
// already holds text.
void putTextIntoInput(CommandBarViewModel &vm, const FileAttachment &attachment)
{
    const QString block = QLatin1Char('[') + attachment.filename + QStringLiteral("]\n") + attachment.text()->text;
    const QString input = vm.inputText();
    vm.setInputText(input.isEmpty() ? block : input + QStringLiteral("\n\n") + block);
}

QCoro::Task<> loadIntoInput(QPointer<CommandBarViewModel> vm, QString path)
{
    const FileAttachment::LoadResult result = co_await FileAttachment::loadInBackground(path);
    if (!vm || !result.attachment || result.attachment->isImage())
        co_return;
    putTextIntoInput(*vm, *result.attachment);
}

QCoro::Task<> pickIntoContext(QPointer<CommandBarViewModel> vm)
{
    const FileAttachment::LoadResult result = co_await FileAttachmentPicker::pickFile();
    if (!vm || !result.attachment || result.attachment->isImage())
        co_return;
    const FileAttachment &file = *result.attachment;
    vm->setContext(QLatin1Char('[') + file.filename + QStringLiteral("]\n") + file.text()->text);
}

template<typename VM>
void addAttachmentOn(VM &vm, const QString &path)
{
    if constexpr (AddsAttachments<VM>)
        vm.addAttachment(QUrl::fromLocalFile(path));
    else
        loadIntoInput(QPointer<CommandBarViewModel>(&vm), path);
}

template<typename VM>
void pickOn(VM &vm)
{
    if constexpr (PicksAttachments<VM>)
        vm.pickAttachment();
    else
        pickIntoContext(QPointer<CommandBarViewModel>(&vm));
}

}  // namespace

CommandBarActions::CommandBarActions(QObject *parent) : QObject(parent) {}

QObject *CommandBarActions::viewModel() const
{
    return m_viewModel;
}

void CommandBarActions::setViewModel(QObject *viewModel)
{
    auto *model = qobject_cast<CommandBarViewModel *>(viewModel);
    if (m_viewModel == model)
        return;
    m_viewModel = model;
    emit viewModelChanged();
}

QObject *CommandBarActions::threadStore() const
{
    return m_threadStore;
}

void CommandBarActions::setThreadStore(QObject *store)
{
    auto *threads = qobject_cast<ThreadStore *>(store);
    if (m_threadStore == threads)
        return;
    m_threadStore = threads;
    emit threadStoreChanged();
}

bool CommandBarActions::canTakeAttachments()
{
    return AddsAttachments<CommandBarViewModel>;
}

bool CommandBarActions::canRemoveAttachments()
{
    return RemovesAttachments<CommandBarViewModel>;
}

bool CommandBarActions::canClearContext()
{
    return ClearsContext<CommandBarViewModel>;
}

void CommandBarActions::submit()
{
    if (m_viewModel)
        submitOn(*m_viewModel);
}

bool CommandBarActions::recallLastQuery()
{
    return m_viewModel && recallOn(*m_viewModel, m_threadStore);
}

bool CommandBarActions::removeLastPending()
{
    return m_viewModel && removeLastPendingOn(*m_viewModel);
}

void CommandBarActions::removeAttachment(const QString &id)
{
    if (m_viewModel)
        removeAttachmentOn(*m_viewModel, QUuid::fromString(id));
}

bool CommandBarActions::carriesFiles(const QList<QUrl> &urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

void CommandBarActions::addDroppedUrls(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            addAttachment(url.toLocalFile());
    }
}

void CommandBarActions::addAttachment(const QString &path)
{
    if (m_viewModel)
        addAttachmentOn(*m_viewModel, path);
}

void CommandBarActions::pickAttachment()
{
    if (m_viewModel)
        pickOn(*m_viewModel);
}

void CommandBarActions::retry()
{
    if (m_viewModel)
        retryOn(*m_viewModel, m_threadStore);
}

void CommandBarActions::chooseCommand(const QString &usage)
{
    if (!m_viewModel)
        return;
    m_viewModel->setInputText(usage);
    if (!usage.endsWith(QLatin1Char(' ')))
        submit();
}
