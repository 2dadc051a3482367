#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration>

#include <functional>

// The editor's write-only store of named secrets for tool templates: a name and a value are
// typed, Save puts the value (trimmed) into the keyring under "customtool.secret." + the name
// (trimmed), and the reference to paste, "{{secret:NAME}}", is confirmed for 1.5 s. A name that
// no reference can reach is refused with a message; a keyring that refuses the value is said so,
// and both fields keep what was typed. Secrets are never read back. GUI thread.
class CustomToolSecrets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the custom tool editor")
    Q_PROPERTY(QString newKey READ newKey WRITE setNewKey NOTIFY newKeyChanged)
    Q_PROPERTY(QString newValue READ newValue WRITE setNewValue NOTIFY newValueChanged)
    // The name of the last save while its confirmation shows; empty otherwise.
    Q_PROPERTY(QString savedFlash READ savedFlash NOTIFY savedFlashChanged)
    // Why the last Save stored nothing; empty after a save that worked or an edit.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr int flashMs = 1500;
    // Stores `value` under the account; false when the keyring refused.
    using Save = std::function<bool(const QString &value, const QString &account)>;

    explicit CustomToolSecrets(QObject *parent = nullptr);
    CustomToolSecrets(Save save, QObject *parent);

    QString newKey() const
    {
        return m_newKey;
    }
    void setNewKey(const QString &key);
    QString newValue() const
    {
        return m_newValue;
    }
    void setNewValue(const QString &value);
    QString savedFlash() const
    {
        return m_savedFlash;
    }
    QString error() const
    {
        return m_error;
    }

    Q_INVOKABLE void saveSecret();

Q_SIGNALS:
    void newKeyChanged();
    void newValueChanged();
    void savedFlashChanged();
    void errorChanged();

private:
    void setError(const QString &error);
    void clearFlash(const QString &ifStill);

    Save m_save;
    QString m_newKey;
    QString m_newValue;
    QString m_savedFlash;
    QString m_error;
};
