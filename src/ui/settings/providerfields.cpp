/*
 * Presents the settings of one backend, chosen by the store and backend properties. A change of
 * either runs follow(), which stores a pending key, drops the old connections and attaches to the
 * signals that ProviderSettings names for the new backend. The model list and the chosen model are
 * not cached: the getters read them from the store, and give empty values without one. Only the
 * key has an object of its own, which holds the text while it is typed.
 */
#include "providerfields.h"

#include "providersettings.h"

ProviderFields::ProviderFields(QObject *parent) : QObject(parent)
{
    // The index is computed from both the list and the chosen model, so a change of either can
    // move it.
    connect(this, &ProviderFields::modelsChanged, this, &ProviderFields::modelIndexChanged);
    connect(this, &ProviderFields::modelChanged, this, &ProviderFields::modelIndexChanged);
}

ProviderFields::~ProviderFields()
{
    // What is still being typed is kept; nobody listens any more.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    if (m_key)
        m_key->commit();
}

void ProviderFields::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    follow();
    Q_EMIT storeChanged();
}

void ProviderFields::setBackend(ProviderBackend backend)
{
    if (m_backend == backend)
        return;
    m_backend = backend;
    follow();
    Q_EMIT backendChanged();
}

void ProviderFields::follow()
{
    // Disconnected before the commit below, so that store signals caused by saving the old key do
    // not reach this object halfway through the switch.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_key) {
        // The setters have already replaced m_store or m_backend here. The key still goes to the
        // right place, because its callbacks captured the store and backend they were made for.
        m_key->commit();
        delete m_key;
        m_key = nullptr;
    }
    if (m_store) {
        const ProviderSettings &settings = ProviderSettings::of(aiBackend());
        SettingsStore *store = m_store;
        const AIBackend backend = aiBackend();
        m_connections << connect(store, settings.availableModelsChanged, this, &ProviderFields::modelsChanged)
                      << connect(store, settings.modelChanged, this, &ProviderFields::modelChanged);
        // An empty account marks a backend without a key; m_key then stays null.
        if (!settings.keyAccount.isEmpty()) {
            QPointer<SettingsStore> guarded(store);
            // The callbacks hold a guarded pointer, as the store may be destroyed first: reading
            // then gives an empty key and writing does nothing.
            m_key
                = new DeferredCredential([guarded, backend] { return guarded ? guarded->apiKey(backend) : QString(); },
                                         [guarded, backend](const QString &value) {
                                             if (guarded)
                                                 guarded->setApiKey(backend, value);
                                         },
                                         this);
            // Kept in the same list, so the next follow() also cuts the store off from this key
            // object.
            m_connections << connect(store, settings.keyChanged, m_key, &DeferredCredential::storedValueChanged);
        }
    }
    // Emitted even without a store, since the values have then become empty and the views must
    // read them again.
    Q_EMIT modelsChanged();
    Q_EMIT modelChanged();
    Q_EMIT keyChanged();
}

QString ProviderFields::label() const
{
    return rawValue(aiBackend());
}

QString ProviderFields::keyAccount() const
{
    return ProviderSettings::of(aiBackend()).keyAccount;
}

QUrl ProviderFields::keyPage() const
{
    return keyPage(aiBackend());
}

QUrl ProviderFields::keyPage(AIBackend backend)
{
    // Where each provider hands out keys, in the order of AIBackend.
    static const std::array<QUrl, 6> pages{
        QUrl(),
        QUrl(QStringLiteral("https://console.anthropic.com/")),
        QUrl(QStringLiteral("https://platform.openai.com/api-keys")),
        QUrl(QStringLiteral("https://aistudio.google.com/app/apikey")),
        QUrl(QStringLiteral("https://console.x.ai/")),
        QUrl(QStringLiteral("https://console.groq.com/keys")),
    };
    // The backend's number is the index: Ollama is 0 and gets the empty URL, Groq is 5 and gets
    // the last entry. A new or moved backend needs the same change in this array.
    return pages[std::size_t(backend)];
}

QStringList ProviderFields::models() const
{
    return m_store ? m_store->availableModels(aiBackend()) : QStringList();
}

QString ProviderFields::model() const
{
    return m_store ? m_store->model(aiBackend()) : QString();
}

void ProviderFields::setModel(const QString &model)
{
    // No signal is emitted here; modelChanged is relayed from the store's own signal, connected in
    // follow().
    if (m_store)
        m_store->setModel(aiBackend(), model);
}
