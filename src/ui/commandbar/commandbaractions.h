#pragma once

#include "commandbarviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration>

// What the chat screen's controls do, in one place: every key, button and drop of the command
// bar calls one of these, and each hands the request to the view model's own operation.
class CommandBarActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    explicit CommandBarActions(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);

    // Return, Ctrl+Return and the send button: the view model decides what the input does.
    Q_INVOKABLE void submit();
    // Up in the input: fills an empty input with the chat's last question; false when it did not.
    Q_INVOKABLE bool recallLastQuery();
    // Backspace in an empty input: the last pending attachment goes first, then the context.
    // False when there was neither, so the key goes on to the field.
    Q_INVOKABLE bool removeLastPending();
    Q_INVOKABLE void removeAttachment(const QString &id);
    // The context chip's dismiss button: the context goes, and a bar that showed it is empty.
    Q_INVOKABLE void dismissContext();
    // Files dropped on the panel, in order; anything that is not a local file is ignored.
    Q_INVOKABLE void addDroppedUrls(const QList<QUrl> &urls);
    // Whether a drag carries at least one local file.
    Q_INVOKABLE static bool carriesFiles(const QList<QUrl> &urls);
    Q_INVOKABLE void pickAttachment();
    // "Try again" after an error.
    Q_INVOKABLE void retry();
    // A follow-up chip: the overlay goes, and its question is asked as if typed and sent.
    Q_INVOKABLE void chooseFollowUp(int index);
    // A command picked in the palette: its usage fills the input, and a usage that does not wait
    // for an argument (no trailing blank) is submitted at once.
    Q_INVOKABLE void chooseCommand(const QString &usage);

Q_SIGNALS:
    void viewModelChanged();

private:
    QPointer<CommandBarViewModel> m_viewModel;
};
