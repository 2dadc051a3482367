/*
 * Asks the workspace service what this installation may use and turns the answer into state,
 * settings and a company skill. provision() builds a body from the keyring identity and the device
 * id, send() runs the exchange, and handleProvisionReply() applies the decoded bundle or falls
 * back to the cached one. Changes to the proxy or the model list run through changing(), because
 * suppliesModels() is computed from them and has to be compared before and after. The admin pushes
 * share send() but need the admin role, which an applied bundle sets.
 */
#include "workspaceprovisioner.h"

#include "apppaths.h"
#include "keychainhelper.h"
#include "logging.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "userdefaults.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

#include <memory>

const QString WorkspaceProvisioner::cacheKey = QStringLiteral("workspaceProvisionBundle.v1");
const QString WorkspaceProvisioner::proxyTokenAccount = QStringLiteral("workspaceProxyToken");
const QString WorkspaceProvisioner::deviceIdAccount = QStringLiteral("com.velnora.deviceId");
const QString WorkspaceProvisioner::deviceIdKey = QStringLiteral("workspaceDeviceId");
const QString WorkspaceProvisioner::serviceBaseURLKey = QStringLiteral("workspaceServiceBaseURL");
const QString WorkspaceProvisioner::identityAccount = QStringLiteral("workspaceIdentityToken");

namespace {

// The JSON member under which every request carries the account identity.
const QString identityMember = QStringLiteral("identity");

// Length counts UTF-16 units. isPrint() accepts a plain space, hence the extra isSpace() test, and
// refuses surrogates, so a character outside the Basic Multilingual Plane rejects the name.
bool isAcceptedModel(const QString &model)
{
    if (model.isEmpty() || model.size() > WorkspaceProvisioner::maxModelIdLength)
        return false;
    for (const QChar c : model) {
        if (!c.isPrint() || c.isSpace())
            return false;
    }
    return true;
}

// Front matter is line-based: a line break or other control character in the company name
// would end the description and let the name add keys of its own.
QString descriptionName(const QString &company)
{
    QString name = company;
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return name;
}

// The PRETTY_HOSTNAME of /etc/machine-info (where the host name service keeps it), unquoted.
QString prettyHostName()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray prefix = "PRETTY_HOSTNAME=";
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size());
        // The size test keeps a lone quote, whose first and last character are the same one, from
        // being stripped as a pair. A value with unmatched quotes is left as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value).trimmed();
    }
    return {};
}

// The members each push adds to the identity and the device id.
QJsonObject configMembers(const QString &companySkill, const std::optional<QString> &frappeBaseURL)
{
    QJsonObject members{{QStringLiteral("companySkill"), companySkill}};
    if (frappeBaseURL && !frappeBaseURL->isEmpty())
        members.insert(QStringLiteral("toolConfigs"), QJsonObject{{QStringLiteral("frappeBaseURL"), *frappeBaseURL}});
    return members;
}

QJsonObject providerConfigMembers(const QStringList &allowedModels, const std::optional<QString> &defaultModel)
{
    QJsonObject provider{{QStringLiteral("allowedModels"), QJsonArray::fromStringList(allowedModels)}};
    if (defaultModel)
        provider.insert(QStringLiteral("default"), *defaultModel);
    return QJsonObject{{QStringLiteral("providerConfig"), provider}};
}

QJsonObject secretMembers(const QString &provider, const QString &apiKey)
{
    return QJsonObject{{QStringLiteral("provider"), provider}, {QStringLiteral("apiKey"), apiKey}};
}

void merge(QJsonObject &into, const QJsonObject &members)
{
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        into.insert(it.key(), it.value());
}

void logFailure(const QString &format, const QString &first, const QString &second = {})
{
    const QString line = second.isNull() ? format.arg(first) : format.arg(first, second);
    qCCritical(apiLogger).noquote() << line;
}

// Dynamic property set on a reply that is aborted for its size, so send() can tell that abort from
// a time-out, which ends the same way.
const char *const overCapProperty = "velnoraOverCap";

QString oversizedReply()
{
    return QStringLiteral("the reply is larger than %1 bytes").arg(WorkspaceProvisioner::maxReplyBytes);
}

const QByteArray postVerb = "POST";
const QByteArray putVerb = "PUT";

}  // namespace

WorkspaceProvisioner &WorkspaceProvisioner::shared()
{
    static WorkspaceProvisioner provisioner(UserDefaults::standard());
    return provisioner;
}

WorkspaceProvisioner::WorkspaceProvisioner(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{}

WorkspaceProvisioner::~WorkspaceProvisioner() = default;

std::optional<WorkspaceProvisioner::Role> WorkspaceProvisioner::roleFromText(const QString &text)
{
    if (text == QLatin1String("admin"))
        return Role::admin;
    if (text == QLatin1String("member"))
        return Role::member;
    if (text == QLatin1String("solo"))
        return Role::solo;
    return std::nullopt;
}

// Computed anew on each call, so whatever alters one of these members has to do it inside
// changing(), or the notification is missed. A token and a usable base with an empty model list
// still give false.
bool WorkspaceProvisioner::suppliesModels() const
{
    return m_proxyToken.has_value() && m_proxyBaseURL.has_value() && isUsableProxyBase(*m_proxyBaseURL)
        && !m_allowedModels.isEmpty();
}

template <typename Change>
void WorkspaceProvisioner::changing(Change change)
{
    // Taken before the change, since the old answer cannot be recovered afterwards. Several
    // members altered in one call cause at most one signal, and swapping one working proxy for
    // another causes none.
    const bool supplied = suppliesModels();
    change();
    if (suppliesModels() != supplied)
        Q_EMIT suppliesModelsChanged();
}

void WorkspaceProvisioner::setMembership(std::optional<Role> role, std::optional<QString> company)
{
    if (m_role != role) {
        m_role = role;
        Q_EMIT roleChanged();
    }
    if (m_company != company) {
        m_company = std::move(company);
        Q_EMIT companyChanged();
    }
}

void WorkspaceProvisioner::setAllowedModels(const QStringList &models)
{
    changing([&] {
        if (m_allowedModels == models)
            return;
        m_allowedModels = models;
        Q_EMIT allowedModelsChanged();
    });
}

void WorkspaceProvisioner::applyProxy(std::optional<QString> baseURL, std::optional<QString> token)
{
    changing([&] {
        m_proxyBaseURL = std::move(baseURL);
        m_proxyToken = std::move(token);
    });
}

std::optional<ProxyOverride> WorkspaceProvisioner::proxyOverride() const
{
    if (!suppliesModels())
        return std::nullopt;
    return ProxyOverride::from(m_proxyBaseURL, m_proxyToken);
}

std::optional<QUrl> WorkspaceProvisioner::serviceURL(const QString &path) const
{
    // Read from the settings on each call, so a new address counts from the next request. Trailing
    // slashes are dropped because the paths start with one: a base ending in two slashes still
    // joins /api/provision with a single slash.
    QString base = m_defaults.string(serviceBaseURLKey).value_or(QString()).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!isUsableProxyBase(base))
        return std::nullopt;
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> WorkspaceProvisioner::provisionURL() const
{
    return serviceURL(QStringLiteral("/api/provision"));
}

std::optional<QUrl> WorkspaceProvisioner::configURL() const
{
    return serviceURL(QStringLiteral("/api/workspace/config"));
}

std::optional<QUrl> WorkspaceProvisioner::secretURL() const
{
    return serviceURL(QStringLiteral("/api/workspace/secret"));
}

QString WorkspaceProvisioner::workspaceDeviceID()
{
    // Looks in memory, then the keyring, then the settings, and only then makes a new id. An id
    // found in the settings moves to the keyring when the save succeeds, and its settings copy is
    // removed.
    if (!m_deviceId.isEmpty())
        return m_deviceId;
    QString id = KeychainHelper::load(deviceIdAccount);
    if (id.isEmpty()) {
        id = m_defaults.string(deviceIdKey).value_or(QString());
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Without a keyring the id stays in the settings, so the workspace sees one device.
        if (KeychainHelper::save(id, deviceIdAccount))
            m_defaults.remove(deviceIdKey);
        else
            m_defaults.setString(deviceIdKey, id);
    }
    m_deviceId = id;
    return m_deviceId;
}

QString WorkspaceProvisioner::deviceName()
{
    QString name = prettyHostName();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

std::optional<QJsonObject> WorkspaceProvisioner::identifiedBody()
{
    const QString identity = KeychainHelper::load(identityAccount);
    if (identity.isEmpty())
        return std::nullopt;
    return QJsonObject{{identityMember, identity}, {QStringLiteral("deviceId"), workspaceDeviceID()}};
}

std::optional<QJsonObject> WorkspaceProvisioner::adminBody()
{
    // The empty path only asks whether a usable service address is set. Until a role of admin has
    // been set, isAdmin() is false and nothing is sent.
    if (!isAdmin() || !serviceURL(QString()))
        return std::nullopt;
    return identifiedBody();
}

QNetworkReply *WorkspaceProvisioner::start(const QByteArray &verb, const QUrl &url, const QJsonObject &body)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect would carry the identity (and an admin's keys) to an address nobody checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply
        = m_network->sendCustomRequest(request, verb, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The limit is checked while the data arrives, so an oversized body is cut off instead of
    // being read to its end. Exactly 1048576 bytes still pass. The property must be set before
    // abort(), which can finish the reply at once.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxReplyBytes) {
            reply->setProperty(overCapProperty, true);
            reply->abort();
        }
    });
    // The transfer time-out only counts silence; this bounds the whole exchange.
    QTimer::singleShot(m_timeoutMs, reply, &QNetworkReply::abort);
    return reply;
}

// The arguments are taken by value because the coroutine can outlive the call that starts it; a
// reference to a caller's temporary could dangle after the suspension.
QCoro::Task<WorkspaceProvisioner::Exchange> WorkspaceProvisioner::send(QByteArray verb, QUrl url, QJsonObject body)
{
    std::unique_ptr<QNetworkReply> reply(start(verb, url, body));
    QNetworkReply *raw = reply.get();
    co_await qCoro(raw).waitForFinished();
    const bool overCap = raw->property(overCapProperty).toBool();

    Exchange exchange;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Follows the status code, not the reply's error: a 200 whose body was cut off is still an
    // answer and carries `error` with it. A failed connection has no code and gives status 0.
    exchange.responded = status.isValid();
    exchange.status = status.isValid() ? status.toInt() : 0;
    // Tested first, since abort() also sets a network error, whose text would hide the real cause.
    // An HTTP error such as 404 sets a network error as well, so its body is not read.
    if (overCap)
        exchange.error = oversizedReply();
    else if (reply->error() != QNetworkReply::NoError)
        exchange.error = reply->errorString();
    else
        exchange.body = reply->readAll();
    co_return exchange;
}

// `settings` and `skills` are held by reference across the wait, so both must live until the task
// has ended, as must this object.
QCoro::Task<> WorkspaceProvisioner::provisionAtLaunch(SettingsStore &settings, SkillStore &skills)
{
    co_await provision(settings, skills);
}

QCoro::Task<> WorkspaceProvisioner::provision(SettingsStore &settings, SkillStore &skills)
{
    const std::optional<QUrl> url = provisionURL();
    // Without an address or an identity the call ends early, and the cached bundle is not applied
    // either.
    if (!url)
        co_return;
    const std::optional<QJsonObject> body = provisionBody();
    if (!body)
        co_return;
    const Exchange exchange = co_await send(postVerb, *url, *body);
    handleProvisionReply(exchange, settings, skills);
}

std::optional<QJsonObject> WorkspaceProvisioner::provisionBody()
{
    std::optional<QJsonObject> body = identifiedBody();
    if (body)
        body->insert(QStringLiteral("deviceName"), deviceName());
    return body;
}

// No answer, or a 200 that cannot be read or decoded, falls back to the cached bundle. Another
// status is only logged: the state in memory and the cache both stay as they are.
void WorkspaceProvisioner::handleProvisionReply(const Exchange &exchange, SettingsStore &settings, SkillStore &skills)
{
    if (!exchange.responded) {
        logFailure(QStringLiteral("Provision failed: %1"), exchange.error);
        applyCachedBundle(settings, skills);
        return;
    }
    if (exchange.status == 200) {
        QString error = exchange.error;
        std::optional<Bundle> bundle;
        if (error.isEmpty())
            bundle = Bundle::decode(exchange.body, &error);
        if (!bundle) {
            logFailure(QStringLiteral("Provision failed: %1"), error);
            applyCachedBundle(settings, skills);
            return;
        }
        apply(*bundle, settings, skills, true);
        return;
    }
    if (exchange.status == 403)
        qCCritical(apiLogger).noquote() << QStringLiteral("Provision: seat limit reached");
    else
        logFailure(QStringLiteral("Provision HTTP %1"), QString::number(exchange.status));
}

void WorkspaceProvisioner::apply(const Bundle &bundle, SettingsStore &settings, SkillStore &skills, bool cache)
{
    // An unknown role text gives no role, and therefore no admin rights, but the rest of the
    // bundle is still applied.
    setMembership(roleFromText(bundle.role), bundle.company);
    // Returns before the caching below; otherwise the solo reply would be stored right after the
    // cache was cleared.
    if (bundle.role == QLatin1String("solo")) {
        forgetWorkspace();
        return;
    }
    // An absent or empty address or skill leaves the one already in place, unlike the proxy and
    // the models below, which are replaced even by nothing.
    if (bundle.toolConfigs && bundle.toolConfigs->frappeBaseURL && !bundle.toolConfigs->frappeBaseURL->isEmpty())
        applyFrappeBaseURL(*bundle.toolConfigs->frappeBaseURL, settings);
    if (bundle.companySkill && !bundle.companySkill->isEmpty())
        writeCompanySkill(*bundle.companySkill, bundle.company.value_or(QStringLiteral("company")), skills);
    QStringList models;
    if (bundle.providerConfig && bundle.providerConfig->allowedModels)
        models = acceptedModels(*bundle.providerConfig->allowedModels);
    // Token, address and models change in one step, so the supplied state is compared only once.
    // The proxy is assigned before allowedModelsChanged goes out, so a listener to it does not see
    // the new models beside the old proxy.
    changing([&] {
        m_proxyToken = bundle.proxyToken;
        m_proxyBaseURL = bundle.proxyBaseURL;
        if (m_allowedModels != models) {
            m_allowedModels = models;
            Q_EMIT allowedModelsChanged();
        }
    });
    if (!cache)
        return;
    // The settings copy carries no token; that goes to the keyring alone. An absent token is saved
    // as an empty string, in place of one from an earlier reply.
    m_defaults.setData(cacheKey, bundle.encode(false));
    if (!KeychainHelper::save(bundle.proxyToken.value_or(QString()), proxyTokenAccount))
        qCWarning(apiLogger) << "The workspace proxy token could not be stored in the keyring";
}

// A workspace's Frappe address replaces only an empty or equal one of the user's, and only when
// the API keys would not travel to it in the clear.
void WorkspaceProvisioner::applyFrappeBaseURL(const QString &url, SettingsStore &settings)
{
    const QString current = settings.frappeBaseURL();
    if (current == url)
        return;
    if (!current.trimmed().isEmpty() || !isUsableProxyBase(url)) {
        qCWarning(apiLogger).noquote() << QStringLiteral("Workspace Frappe address not applied: %1")
                                              .arg(QUrl(url).host().isEmpty() ? QStringLiteral("(no host)")
                                                                              : QUrl(url).host());
        return;
    }
    settings.setFrappeBaseURL(url);
}

// A solo reply means the installation left its workspace: nothing of it may stay in force.
void WorkspaceProvisioner::forgetWorkspace()
{
    m_defaults.remove(cacheKey);
    KeychainHelper::save(QString(), proxyTokenAccount);
    changing([&] {
        m_proxyToken.reset();
        m_proxyBaseURL.reset();
        if (!m_allowedModels.isEmpty()) {
            m_allowedModels.clear();
            Q_EMIT allowedModelsChanged();
        }
    });
}

void WorkspaceProvisioner::applyCachedBundle(SettingsStore &settings, SkillStore &skills)
{
    const std::optional<QByteArray> cached = m_defaults.data(cacheKey);
    if (!cached)
        return;
    std::optional<Bundle> bundle = Bundle::decode(*cached);
    if (!bundle)
        return;
    // The cache was encoded without the token, so it is put back here; without it suppliesModels()
    // would be false. Passing false for `cache` keeps the bundle from being written back to where
    // it came from.
    const QString token = KeychainHelper::load(proxyTokenAccount);
    bundle->proxyToken = token.isEmpty() ? std::nullopt : std::optional<QString>(token);
    apply(*bundle, settings, skills, false);
}

void WorkspaceProvisioner::writeCompanySkill(const QString &skill, const QString &company, SkillStore &skills)
{
    const QString root = AppPaths::companySkills();
    const QString folder = root + QStringLiteral("/company");
    AppPaths::ensureFolder(folder);
    // The second --- line closes the front matter, so the skill's own text cannot add keys to it.
    // Only the company name goes inside, which is why it alone passes through descriptionName().
    const QString text = QStringLiteral("---\nname: company\ndescription: ") + descriptionName(company)
        + QStringLiteral(" context — escalation, policies, and tone. Apply when answering "
                         "customers or support questions.\n---\n")
        + skill;
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failed write leaves
    // the previous SKILL.md whole.
    QSaveFile file(folder + QStringLiteral("/SKILL.md"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
    skills.addFolder(root);
    skills.reload();
}

QStringList WorkspaceProvisioner::acceptedModels(const QStringList &models)
{
    QStringList accepted;
    for (const QString &model : models) {
        // The limit counts accepted names, not inspected ones: of 600 names with 150 rejected, the
        // other 450 are all returned, and with 50 rejected the loop stops at 500. Duplicates are
        // kept.
        if (accepted.size() == maxAllowedModels)
            break;
        if (isAcceptedModel(model))
            accepted.append(model);
    }
    return accepted;
}

QCoro::Task<bool> WorkspaceProvisioner::pushConfig(QString companySkill, std::optional<QString> frappeBaseURL)
{
    const std::optional<QUrl> url = configURL();
    std::optional<QJsonObject> body = adminBody();
    if (!url || !body)
        co_return false;
    merge(*body, configMembers(companySkill, frappeBaseURL));
    const Exchange exchange = co_await send(putVerb, *url, *body);
    if (exchange.status == 200)
        co_return true;
    if (exchange.responded)
        logFailure(QLatin1String("pushConfig HTTP %1"), QString::number(exchange.status));
    else
        logFailure(QLatin1String("pushConfig failed: %1"), exchange.error);
    co_return false;
}

QCoro::Task<bool> WorkspaceProvisioner::pushProviderConfig(QStringList allowedModels,
                                                           std::optional<QString> defaultModel)
{
    const std::optional<QUrl> url = configURL();
    if (!url)
        co_return false;
    // Filtered just as a received list is, so the service is not sent allowed models that apply()
    // would drop again.
    co_return co_await put(*url, providerConfigMembers(acceptedModels(allowedModels), defaultModel));
}

QCoro::Task<bool> WorkspaceProvisioner::setSecret(QString provider, QString apiKey)
{
    const std::optional<QUrl> url = secretURL();
    if (!url)
        co_return false;
    co_return co_await put(*url, secretMembers(provider, apiKey));
}

QCoro::Task<bool> WorkspaceProvisioner::put(QUrl url, QJsonObject body)
{
    std::optional<QJsonObject> request = adminBody();
    if (!request)
        co_return false;
    merge(*request, body);
    const Exchange exchange = co_await send(putVerb, url, *request);
    // Only the last path segment is logged, for example "secret" or "config"; the body, which may
    // hold an API key, is not. An answer other than 200 gives false without a log line.
    if (!exchange.responded)
        logFailure(QLatin1String("PUT %1 failed: %2"), url.fileName(), exchange.error);
    co_return exchange.status == 200;
}
