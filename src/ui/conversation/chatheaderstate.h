#pragma once

#include "threadstore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

// What the chat header shows of the open chat, and its rules for renaming it. A chat without a
// title of its own (none open, an empty title, or the "New Chat" every chat starts with) reads
// "New AI chat".
class ChatHeaderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY activeThreadChanged)
    Q_PROPERTY(bool hasActiveThread READ hasActiveThread NOTIFY activeThreadChanged)
    Q_PROPERTY(bool isTemporary READ isTemporary NOTIFY activeThreadChanged)

public:
    explicit ChatHeaderState(QObject *parent = nullptr);

    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);

    QString displayTitle() const;
    bool hasActiveThread() const;
    bool isTemporary() const;

    // What the rename field starts with: the shown title, or nothing for a chat without a title
    // of its own.
    Q_INVOKABLE QString renameText() const;
    // Stores `text`, trimmed, as the open chat's title unless it is blank or the title it already
    // has. True when the store was asked to rename.
    Q_INVOKABLE bool commitRename(const QString &text);

Q_SIGNALS:
    void threadStoreChanged();
    void activeThreadChanged();

private:
    QPointer<ThreadStore> m_threadStore;
};
