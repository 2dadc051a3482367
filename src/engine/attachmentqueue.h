#pragma once

#include "fileattachment.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>

class QImage;
class QMimeData;

// The files the user attaches to the next question: picked, dropped or pasted. Images wait here
// as pending attachments; a text file is handed on as a block for the input or the context.
// Dropped and pasted files are read off the GUI thread, one at a time, in the order they were
// given. Lives on the GUI thread.
class AttachmentQueue : public QObject {
    Q_OBJECT
public:
    using Picker = std::function<QCoro::Task<FileAttachment::LoadResult>()>;

    // `pickFile` is the attach button's open dialog (nothing is picked when not set); `now`
    // names pasted images (the system clock when not set).
    AttachmentQueue(Picker pickFile, std::function<QDateTime()> now, QObject *parent = nullptr);

    QList<FileAttachment> pending() const
    {
        return m_pending;
    }
    // Empties the pending attachments; files still being read are kept.
    void clearPending();
    // Empties the pending attachments and gives up the files still being read.
    void clear();

    // The attach button: an image becomes a pending attachment, a text file the context.
    void pick();
    // A dropped or pasted file: an image becomes a pending attachment, a text file goes into the
    // input.
    void add(const QUrl &url);
    // Takes a pending attachment back; an unknown id changes nothing.
    void remove(const QUuid &id);
    // Takes a paste from the clipboard as attachments; false leaves it to the input field.
    bool paste();
    // The same for given clipboard contents: up to five file URLs, else an image.
    bool paste(const QMimeData *data);
    // A pasted image becomes a PNG attachment.
    void addPastedImage(const QImage &image);

Q_SIGNALS:
    void pendingChanged();
    // A text file's block, `[name]` and its text, for the input or (when not) the context.
    void textTaken(const QString &block, bool intoInput);
    // A file could not be attached, for a reason worth telling the user.
    void refused(const QString &message);

private:
    QCoro::Task<> pickTask();
    QCoro::Task<> loadQueued();
    void take(const FileAttachment &attachment, bool textIntoInput);
    void setPending(const QList<FileAttachment> &attachments);

    Picker m_pickFile;
    std::function<QDateTime()> m_now;
    QList<FileAttachment> m_pending;
    // Dropped and pasted files waiting to be read, in order.
    QStringList m_queued;
    bool m_loading = false;
    // Counts clear(): a file read for an earlier generation is dropped.
    quint64 m_generation = 0;
};
