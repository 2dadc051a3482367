#pragma once

#include "proxyoverride.h"
#include "workspacebundle.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class SettingsStore;
class SkillStore;
class UserDefaults;

// The team workspace the user belongs to, as the settings and the model clients need it: the
// user's role and the company, the models the workspace allows, and its model proxy. Until a
// workspace answer has been applied everything is absent or empty. Lives on the GUI thread.
//
// Once per launch it asks the workspace service which workspace this installation belongs to and
// applies the reply; the last good reply is cached (without its proxy token, which the keyring
// keeps) for launches during which the service cannot be reached. The service's address is a
// setting and the account identity a keyring token: without either no request is ever made.
class WorkspaceProvisioner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY roleChanged)
    Q_PROPERTY(QStringList allowedModels READ allowedModels NOTIFY allowedModelsChanged)
    Q_PROPERTY(bool suppliesModels READ suppliesModels NOTIFY suppliesModelsChanged)

public:
    enum class Role { admin, member, solo };
    using Bundle = WorkspaceBundle;

    static const QString cacheKey;  // "workspaceProvisionBundle.v1": the last good reply, no token
    static const QString proxyTokenAccount;  // "workspaceProxyToken"
    static const QString deviceIdAccount;  // "com.velnora.deviceId"
    // Where the device id is kept when no keyring can hold it (it is no secret).
    static const QString deviceIdKey;  // "workspaceDeviceId"
    // The workspace service's base URL. Missing or empty: no workspace requests at all.
    static const QString serviceBaseURLKey;  // "workspaceServiceBaseURL"
    // The keyring account of the token the service issued for the user's account.
    static const QString identityAccount;  // "workspaceIdentityToken"
    static constexpr int requestTimeoutMs = 15000;
    static constexpr qint64 maxReplyBytes = 1024 * 1024;
    // What a workspace may allow: at most this many models...
    static constexpr int maxAllowedModels = 500;
    // ...each named by 1 to this many printable characters without spaces.
    static constexpr int maxModelIdLength = 200;

    static WorkspaceProvisioner &shared();
    // Reads and writes its settings in `defaults`, which must outlive it.
    explicit WorkspaceProvisioner(UserDefaults &defaults, QObject *parent = nullptr);
    ~WorkspaceProvisioner() override;

    static std::optional<Role> roleFromText(const QString &text);

    std::optional<Role> role() const
    {
        return m_role;
    }
    bool isAdmin() const
    {
        return m_role == Role::admin;
    }
    std::optional<QString> company() const
    {
        return m_company;
    }
    // In the workspace's order; empty when it allows none.
    QStringList allowedModels() const
    {
        return m_allowedModels;
    }
    std::optional<QString> proxyToken() const
    {
        return m_proxyToken;
    }
    std::optional<QString> proxyBaseURL() const
    {
        return m_proxyBaseURL;
    }
    // The workspace supplies the models: a proxy token is present (empty counts as present), the
    // proxy's base URL is one a token may go to (absolute https, or http to this machine), and it
    // allows at least one model. Whether the chosen backend can answer, and where the clients
    // send, both follow this.
    bool suppliesModels() const;

    void setMembership(std::optional<Role> role, std::optional<QString> company);
    void setAllowedModels(const QStringList &models);
    // Takes both values from a workspace answer; each absent when the answer lacks it.
    void applyProxy(std::optional<QString> baseURL, std::optional<QString> token);
    // The proxy that hosted requests go through now: only while the workspace supplies the
    // models; otherwise none, and the user's own keys are used.
    std::optional<ProxyOverride> proxyOverride() const;

    // The service's endpoints; nullopt when no usable service address is set (https, or http to
    // this machine).
    std::optional<QUrl> serviceURL(const QString &path) const;
    std::optional<QUrl> provisionURL() const;
    std::optional<QUrl> configURL() const;
    std::optional<QUrl> secretURL() const;
    // This installation's id, an upper-case UUID made once and kept in the keyring.
    QString workspaceDeviceID();
    // The machine's pretty host name, else its host name, else "Linux".
    static QString deviceName();

    // The launch's one provisioning exchange; the caller does not wait for it.
    QCoro::Task<> provisionAtLaunch(SettingsStore &settings, SkillStore &skills);
    // One exchange: the reply is applied, or on a failure without an answer the cached one.
    QCoro::Task<> provision(SettingsStore &settings, SkillStore &skills);
    // Applies a reply; with `cache` also stores it as the last good one.
    void apply(const Bundle &bundle, SettingsStore &settings, SkillStore &skills, bool cache = false);
    void applyCachedBundle(SettingsStore &settings, SkillStore &skills);
    // Writes company/SKILL.md under the company skills folder and lists that folder once.
    static void writeCompanySkill(const QString &skill, const QString &company, SkillStore &skills);

    // The administrator's changes to the workspace. Each is true only when the service answered
    // 200; nothing is sent unless this installation is the workspace's admin.
    QCoro::Task<bool> pushConfig(QString companySkill, std::optional<QString> frappeBaseURL);
    QCoro::Task<bool> pushProviderConfig(QStringList allowedModels, std::optional<QString> defaultModel);
    QCoro::Task<bool> setSecret(QString provider, QString apiKey);
    QCoro::Task<bool> put(QUrl url, QJsonObject body);

    // The models of `models` that a workspace may allow, in order, at most maxAllowedModels.
    static QStringList acceptedModels(const QStringList &models);

    // How long a request may take in all (requestTimeoutMs by default).
    void setRequestTimeout(int milliseconds)
    {
        m_timeoutMs = milliseconds;
    }

Q_SIGNALS:
    void roleChanged();
    void companyChanged();
    void allowedModelsChanged();
    void suppliesModelsChanged();

private:
    // What came back from one request. `responded` is false when no HTTP answer arrived.
    struct Exchange {
        bool responded = false;
        int status = 0;
        QByteArray body;
        QString error;  // why the exchange or the reading of its body failed
    };
    QCoro::Task<Exchange> send(QByteArray verb, QUrl url, QJsonObject body);
    // The request, sent; the caller owns the reply.
    QNetworkReply *start(const QByteArray &verb, const QUrl &url, const QJsonObject &body);
    std::optional<QJsonObject> provisionBody();
    void handleProvisionReply(const Exchange &exchange, SettingsStore &settings, SkillStore &skills);
    // The identity and the device id every request carries; nullopt without an identity.
    std::optional<QJsonObject> identifiedBody();
    // A push may go out: this installation is the admin and the service and identity are known.
    std::optional<QJsonObject> adminBody();
    // Runs `change`, then tells whether the workspace now supplies the models when that changed.
    template <typename Change>
    void changing(Change change);
    void applyFrappeBaseURL(const QString &url, SettingsStore &settings);
    void forgetWorkspace();

    UserDefaults &m_defaults;
    QNetworkAccessManager *m_network = nullptr;  // a child, made on the first request
    int m_timeoutMs = requestTimeoutMs;
    QString m_deviceId;

    std::optional<Role> m_role;
    std::optional<QString> m_company;
    QStringList m_allowedModels;
    std::optional<QString> m_proxyToken;
    std::optional<QString> m_proxyBaseURL;
};
