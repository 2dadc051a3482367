#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The workspace service's provisioning reply. "role" is required; every other member is optional,
// and an absent or null member reads as absent. Unknown members are ignored; a known member of
// the wrong type makes the whole reply undecodable.
struct WorkspaceBundle {
    struct ToolConfigs {
        std::optional<QString> frappeBaseURL;
        friend bool operator==(const ToolConfigs &, const ToolConfigs &) = default;
    };
    struct ProviderConfig {
        std::optional<QStringList> allowedModels;
        std::optional<QString> defaultModel;  // "default"; accepted, not applied
        friend bool operator==(const ProviderConfig &, const ProviderConfig &) = default;
    };

    QString role;
    std::optional<bool> configured;
    std::optional<QString> company;
    std::optional<qint64> seats;
    std::optional<QString> companySkill;
    std::optional<ToolConfigs> toolConfigs;
    std::optional<ProviderConfig> providerConfig;
    std::optional<QString> proxyToken;
    std::optional<QString> proxyBaseURL;

    friend bool operator==(const WorkspaceBundle &, const WorkspaceBundle &) = default;

    // nullopt, with the reason in `error`, when the body is not such an object.
    static std::optional<WorkspaceBundle> decode(const QByteArray &body, QString *error = nullptr);
    // Compact JSON with absent members left out; without "proxyToken" unless `withToken`.
    QByteArray encode(bool withToken) const;
};
