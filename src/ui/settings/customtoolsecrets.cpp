/*
 * Checks a typed name and value and hands the value to the save function given at construction, by
 * default KeychainHelper's. The setters emit only on a real change. saveSecret() drives the rest:
 * a failure ends in setError(), a success sets the flash name, empties both fields and starts the
 * timer that leads to clearFlash().
 */
#include "customtoolsecrets.h"

#include "customtooltemplate.h"
#include "keychainhelper.h"

CustomToolSecrets::CustomToolSecrets(QObject *parent) : CustomToolSecrets(&KeychainHelper::save, parent) {}

CustomToolSecrets::CustomToolSecrets(Save save, QObject *parent) : QObject(parent), m_save(std::move(save)) {}

void CustomToolSecrets::setNewKey(const QString &key)
{
    if (key == m_newKey)
        return;
    m_newKey = key;
    Q_EMIT newKeyChanged();
}

void CustomToolSecrets::setNewValue(const QString &value)
{
    if (value == m_newValue)
        return;
    m_newValue = value;
    Q_EMIT newValueChanged();
}

void CustomToolSecrets::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void CustomToolSecrets::saveSecret()
{
    const QString name = m_newKey.trimmed();
    // A key pasted with a line break around it would never fit a request header.
    const QString value = m_newValue.trimmed();
    if (name.isEmpty() || value.isEmpty())
        return;
    if (!isSecretName(name)) {
        setError(QStringLiteral("A secret's name may hold only letters A–Z and a–z, digits, \"_\", \".\" and \"-\": "
                                "\"{{secret:%1}}\" could never reach it. Nothing was saved.")
                     .arg(name));
        return;
    }
    // Both arguments are strings, so the compiler would not catch them swapped: the value comes
    // first, the account second.
    if (!m_save(value, customToolSecretAccount(name))) {
        setError(QStringLiteral("The keyring did not store the secret. Nothing was saved."));
        return;
    }
    setError(QString());
    m_savedFlash = name;
    Q_EMIT savedFlashChanged();
    setNewKey(QString());
    setNewValue(QString());
    // The timer carries the name it was started for: if A is saved and B one second later, A's
    // timer finds B showing and leaves it for B's own timer.
    QTimer::singleShot(flashMs, this, [this, name] { clearFlash(name); });
}

void CustomToolSecrets::clearFlash(const QString &ifStill)
{
    if (m_savedFlash != ifStill)
        return;
    m_savedFlash.clear();
    Q_EMIT savedFlashChanged();
}
