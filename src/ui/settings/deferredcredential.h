#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration>

#include <functional>

// A key or token, or another text stored as it is typed (the company skill edited in the company
// setup's preview), as its field holds it while the user types. The text reaches the store (and so
// the keyring, and whatever the store starts for a new key) only when typing pauses or the edit
// ends, and never twice for the same text: a key typed or pasted character by character is stored
// once. Stores run on the GUI thread one after another, so the latest text is the one kept. A
// value still pending when the field goes away is stored then.
class DeferredCredential : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the object that owns the credential")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)

public:
    static constexpr int defaultPauseMs = 800;

    // `stored` reads the value the store holds, `store` hands it a new one.
    DeferredCredential(std::function<QString()> stored, std::function<void(const QString &)> store,
                       QObject *parent = nullptr);
    ~DeferredCredential() override;

    QString text() const
    {
        return m_text;
    }
    // An edit: restarts the pause.
    void setText(const QString &text);
    bool isPending() const
    {
        return m_pause.isActive();
    }
    void setPause(int milliseconds)
    {
        m_pause.setInterval(milliseconds);
    }

    // The edit ended (Return, the field lost the keyboard): stores a pending text now.
    Q_INVOKABLE void commit();
    // The store's value changed elsewhere; the field shows it unless an edit is pending.
    void storedValueChanged();

Q_SIGNALS:
    void textChanged();
    void pendingChanged();

private:
    std::function<QString()> m_stored;
    std::function<void(const QString &)> m_store;
    QString m_text;
    QString m_committed;  // the text last handed to the store, as typed
    QTimer m_pause;
};
