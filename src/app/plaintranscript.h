#pragma once

#include <QObject>
#include <QString>

class CommandBarViewModel;
class ThreadStore;

// What the plain chat screen shows: the open chat's questions and answers as plain text, and one
// status line (the answer arriving, a running tool, an error, or the captured context). Its
// submit() sends the input as a question.
class PlainTranscript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY statusChanged)
public:
    // Both must outlive the transcript.
    PlainTranscript(CommandBarViewModel &viewModel, ThreadStore &threadStore, QObject *parent = nullptr);

    QString text() const { return m_text; }
    QString status() const { return m_status; }
    bool isBusy() const { return m_busy; }

    // Sends the trimmed input as a question and empties the input; an empty input sends nothing.
    Q_INVOKABLE void submit();

signals:
    void textChanged();
    void statusChanged();

private:
    void updateText();
    void updateStatus();

    CommandBarViewModel &m_viewModel;
    ThreadStore &m_threadStore;
    QString m_text;
    QString m_status;
    bool m_busy = false;
};
