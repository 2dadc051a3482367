#pragma once

#include "commandbarviewmodel.h"
#include "threadstore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

// The values of the command bar's view model and of the active chat in the forms QML reads:
// optional values as a flag and a text, the pending attachments as plain records, the state as
// its kind's name. Read-only; writes go through the view model or CommandBarActions.
class CommandBarValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)
    Q_PROPERTY(QString stateKind READ stateKind NOTIFY stateChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY contextChanged)
    Q_PROPERTY(QString contextText READ contextText NOTIFY contextChanged)
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY attachmentsChanged)
    Q_PROPERTY(int attachmentCount READ attachmentCount NOTIFY attachmentsChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString activeThreadId READ activeThreadId NOTIFY activeThreadIdChanged)
    Q_PROPERTY(QString activeThreadTitle READ activeThreadTitle NOTIFY activeThreadChanged)
    Q_PROPERTY(bool isTemporaryChat READ isTemporaryChat NOTIFY activeThreadChanged)
    // The follow-up questions stored with the active chat's last answer.
    Q_PROPERTY(QStringList followUpSuggestions READ followUpSuggestions NOTIFY activeThreadChanged)
    Q_PROPERTY(bool hasTokenUsage READ hasTokenUsage NOTIFY tokenUsageChanged)
    Q_PROPERTY(double inputTokens READ inputTokens NOTIFY tokenUsageChanged)
    Q_PROPERTY(double outputTokens READ outputTokens NOTIFY tokenUsageChanged)

public:
    explicit CommandBarValues(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);
    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);

    // "empty", "withContext", "loading", "error" or "done".
    QString stateKind() const;
    QString stateText() const;
    bool hasContext() const;
    QString contextText() const;
    // One map per pending attachment, in order: "id", "filename", "isImage".
    QVariantList attachments() const;
    int attachmentCount() const;
    bool hasPreview() const;
    QString activeThreadId() const;
    QString activeThreadTitle() const;
    bool isTemporaryChat() const;
    QStringList followUpSuggestions() const;
    // The counts of the last answer, while it has them.
    bool hasTokenUsage() const;
    double inputTokens() const;
    double outputTokens() const;

Q_SIGNALS:
    void viewModelChanged();
    void threadStoreChanged();
    void stateChanged();
    void contextChanged();
    void attachmentsChanged();
    void previewChanged();
    void activeThreadChanged();
    void tokenUsageChanged();
    // Only when another chat became the active one; every save of the chat emits
    // activeThreadChanged.
    void activeThreadIdChanged();

private:
    void emitAll();
    void noteActiveThread();

    QPointer<CommandBarViewModel> m_viewModel;
    QPointer<ThreadStore> m_threadStore;
    QString m_activeThreadId;
};
