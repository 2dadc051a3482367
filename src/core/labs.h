#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class UserDefaults;

// The opt-in features that are switched on, kept under "Velnora.labs" as an array of the
// features' raw values. The first use in a defaults file stores a starting set; from then on only
// the user's switches change it, even when the stored set is empty. Used on the GUI thread.
class Labs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> enabled READ enabled NOTIFY enabledChanged)

public:
    // In the order of the Labs tab. Each raw value is the case name.
    enum class Feature { connectors, customTools, skills, todos, company, usage };
    Q_ENUM(Feature)

    static const QString storageKey;  // "Velnora.labs"

    // The application's instance over the standard defaults; created once, from any thread.
    static Labs &shared();
    // Reads (or starts) the set in `defaults`, which must outlive the instance.
    explicit Labs(UserDefaults &defaults, QObject *parent = nullptr);

    static const QList<Feature> &allFeatures();
    static QString rawValue(Feature feature);
    // Exactly the six raw values, case included; nullopt for any other text.
    static std::optional<Feature> featureFromRawValue(const QString &text);
    static QString title(Feature feature);
    static QString description(Feature feature);

    // The raw values switched on. Texts that name no feature are kept and written back.
    QSet<QString> enabled() const
    {
        return m_enabled;
    }
    Q_INVOKABLE bool isEnabled(Labs::Feature feature) const;
    // Stores the whole set on every call, changed or not.
    Q_INVOKABLE void setEnabled(Labs::Feature feature, bool on);

    // The starting set for a first use: nothing before onboarding is completed; otherwise the
    // usage statistics plus every feature the settings and files already hold data for.
    static QSet<QString> defaultFeatures();
    static QSet<QString> defaultFeatures(UserDefaults &defaults);

Q_SIGNALS:
    void enabledChanged();

private:
    void store();

    UserDefaults &m_defaults;
    QSet<QString> m_enabled;
};
