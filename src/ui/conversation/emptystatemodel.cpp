/*
 * Derives what an empty chat shows from the view model and its stores each time a getter is
 * called; apart from the recent list, nothing is cached here. setViewModel ties the signals of the
 * view model and its stores to the one changed signal, upon which QML reads the properties again.
 * The getters therefore have to cope with a null view model, and the actions do nothing without
 * one.
 */
#include "emptystatemodel.h"

#include "knowledgestore.h"
#include "labs.h"
#include "settingsstore.h"

const QStringList EmptyStateModel::defaultNoteQuestions{
    QStringLiteral("What did I plan for this week?"),
    QStringLiteral("Summarize the key points in my notes"),
    QStringLiteral("Find the note where I wrote about ideas"),
};

EmptyStateModel::EmptyStateModel(QObject *parent) : QObject(parent) {}

void EmptyStateModel::setViewModel(CommandBarViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    // Most of the senders are stores, not the view model itself, so disconnecting from the old
    // view model alone would leave its stores driving this object.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        const CommandBarStores &stores = viewModel->stores();
        m_connections = {
            connect(viewModel, &CommandBarViewModel::noteQuestionsChanged, this, &EmptyStateModel::changed),
            connect(&stores.settings, &SettingsStore::hasConfiguredProviderChanged, this, &EmptyStateModel::changed),
            connect(&stores.knowledge, &KnowledgeStore::activeKBIdChanged, this, &EmptyStateModel::changed),
            connect(&stores.knowledge, &KnowledgeStore::basesChanged, this, &EmptyStateModel::changed),
            connect(&stores.labs, &Labs::enabledChanged, this, &EmptyStateModel::changed),
        };
    }
    // The recent list follows the thread store by itself; it is switched before the signals below,
    // and null empties it.
    m_recent.setThreadStore(viewModel ? &viewModel->stores().threads : nullptr);
    Q_EMIT viewModelChanged();
    Q_EMIT changed();
}

std::optional<QString> EmptyStateModel::notesName() const
{
    if (!m_viewModel)
        return std::nullopt;
    const KnowledgeStore &knowledge = m_viewModel->stores().knowledge;
    // An active base wins over the general name.
    if (const std::optional<KnowledgeBase> base = knowledge.activeKB())
        return base->name;
    // With bases but none switched on, the notes are still there to be asked about.
    if (!knowledge.bases().isEmpty())
        return QStringLiteral("Your notes");
    return std::nullopt;
}

EmptyStateModel::Greeting EmptyStateModel::greeting() const
{
    // The provider is checked first: without one the greeting is AddApiKey even if there are
    // notes.
    if (!m_viewModel || !m_viewModel->stores().settings.hasConfiguredProvider())
        return Greeting::AddApiKey;
    return notesName() ? Greeting::NotesReady : Greeting::Welcome;
}

QString EmptyStateModel::notesTitle() const
{
    const std::optional<QString> name = notesName();
    if (!name)
        return {};
    // The general name is plural and takes "are", while a base named Recipes gives "Recipes is
    // ready". It is recognised by its text, so this literal must stay the same as the one in
    // notesName.
    return *name == QLatin1String("Your notes") ? QStringLiteral("Your notes are ready")
                                                : *name + QStringLiteral(" is ready");
}

QStringList EmptyStateModel::noteQuestions() const
{
    const QStringList questions = m_viewModel ? m_viewModel->noteQuestions() : QStringList();
    return questions.isEmpty() ? defaultNoteQuestions : questions;
}

QVariantList EmptyStateModel::platforms() const
{
    QVariantList cards;
    if (!m_viewModel)
        return cards;
    for (const PlatformSuggestion &card : m_viewModel->configuredPlatforms()) {
        cards.append(QVariantMap{{QStringLiteral("title"), card.title},
                                 {QStringLiteral("icon"), card.icon},
                                 {QStringLiteral("prompts"), card.prompts}});
    }
    return cards;
}

void EmptyStateModel::appeared()
{
    if (!m_viewModel)
        return;
    // Has the views read again also what no connection in setViewModel covers, such as the
    // configured platforms. A later noteQuestionsChanged emits changed once more.
    Q_EMIT changed();
    m_viewModel->loadNoteQuestions();
}

void EmptyStateModel::suggest(const QString &text)
{
    if (m_viewModel)
        m_viewModel->setInputText(text);
}

void EmptyStateModel::selectThread(const QString &chatId)
{
    // A string that is not a UUID parses to a null id and is ignored.
    const QUuid id(chatId);
    if (m_viewModel && !id.isNull())
        m_viewModel->switchToThread(id);
}
