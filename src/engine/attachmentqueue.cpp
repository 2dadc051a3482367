/*
 * Turns files and images the user picks, drops or pastes into attachments or text blocks. Dropped
 * and pasted file URLs go through add() into a queue that one loadQueued() coroutine drains;
 * picked files are awaited in pickTask(), and both hand their results to take(). There images join
 * the pending list, while text leaves through textTaken. A pasted image skips the queue and is
 * encoded on the spot. Pending changes go through setPending(), so listeners hear of each one.
 */
#include "attachmentqueue.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

namespace {

constexpr qsizetype maxPastedFiles = 5;

// Call it only for a text attachment: text() is dereferenced unchecked. take() sees to that by
// handling images first.
QString textBlock(const FileAttachment &attachment)
{
    return QLatin1Char('[') + attachment.filename + QStringLiteral("]\n") + attachment.text()->text;
}

// No value means either that the format is not offered or that its bytes do not decode, so paste()
// can go on to the next format in both cases.
std::optional<QImage> imageFrom(const QMimeData &data, const QString &format)
{
    if (!data.hasFormat(format))
        return std::nullopt;
    const QImage image = QImage::fromData(data.data(format));
    if (image.isNull())
        return std::nullopt;
    return image;
}

}  // namespace

AttachmentQueue::AttachmentQueue(Picker pickFile, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), m_pickFile(std::move(pickFile)), m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

void AttachmentQueue::setPending(const QList<FileAttachment> &attachments)
{
    m_pending = attachments;
    Q_EMIT pendingChanged();
}

void AttachmentQueue::clearPending()
{
    setPending({});
}

void AttachmentQueue::clear()
{
    setPending({});
    m_queued.clear();
    // Emptying the queue does not stop a read already under way. The new generation makes
    // loadQueued() drop that result when it arrives.
    ++m_generation;
}

void AttachmentQueue::pick()
{
    pickTask();
}

QCoro::Task<> AttachmentQueue::pickTask()
{
    // The queue may be destroyed while the dialog is open, so members may be touched after the
    // co_await only once this pointer has been checked. The picker is copied for the same reason:
    // the coroutine's own copy lives on without the queue.
    QPointer<AttachmentQueue> self(this);
    const Picker pick = m_pickFile;
    if (!pick)
        co_return;
    const FileAttachment::LoadResult result = co_await pick();
    if (!self)
        co_return;
    if (!result.refusal.isEmpty())
        Q_EMIT refused(result.refusal);
    if (result.attachment)
        take(*result.attachment, false);
}

void AttachmentQueue::add(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    m_queued.append(url.toLocalFile());
    // A running loop checks the queue again after each read and finds the new path itself. A
    // second loop would break the order of the files.
    if (!m_loading)
        loadQueued();
}

// One file at a time, so text blocks land in the input in the order the files were given.
QCoro::Task<> AttachmentQueue::loadQueued()
{
    QPointer<AttachmentQueue> self(this);
    m_loading = true;
    while (!m_queued.isEmpty()) {
        const quint64 generation = m_generation;
        const QString path = m_queued.takeFirst();
        const FileAttachment::LoadResult result = co_await FileAttachment::loadInBackground(path);
        if (!self)
            co_return;
        // clear() ran during the read, so the result is stale. The loop goes on rather than
        // returning, because files added since then rely on it while m_loading is true.
        if (generation != m_generation)
            continue;
        if (!result.refusal.isEmpty())
            Q_EMIT refused(result.refusal);
        if (result.attachment)
            take(*result.attachment, true);
    }
    m_loading = false;
}

void AttachmentQueue::remove(const QUuid &id)
{
    QList<FileAttachment> kept = m_pending;
    // An unknown id removes nothing and so sends no pendingChanged.
    if (kept.removeIf([&id](const FileAttachment &attachment) { return attachment.id == id; }) > 0)
        setPending(kept);
}

void AttachmentQueue::take(const FileAttachment &attachment, bool textIntoInput)
{
    if (attachment.isImage()) {
        setPending(m_pending + QList<FileAttachment>{attachment});
        return;
    }
    Q_EMIT textTaken(textBlock(attachment), textIntoInput);
}

bool AttachmentQueue::paste()
{
    // QGuiApplication::clipboard() needs a GUI application; under a plain QCoreApplication the
    // cast gives null and the paste is declined.
    const QClipboard *clipboard
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    return clipboard && paste(clipboard->mimeData());
}

bool AttachmentQueue::paste(const QMimeData *data)
{
    if (!data)
        return false;
    QList<QUrl> files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    if (!files.isEmpty()) {
        // With seven local files the first five are queued and the other two are left out; the
        // paste still counts as handled.
        for (const QUrl &file : files.first(std::min(files.size(), maxPastedFiles)))
            add(file);
        return true;
    }
    // Other programs offer images in many formats; Qt reads any of them when neither TIFF nor
    // PNG is there.
    std::optional<QImage> image = imageFrom(*data, QStringLiteral("image/tiff"));
    if (!image)
        image = imageFrom(*data, QStringLiteral("image/png"));
    if (!image && data->hasImage()) {
        const QImage other = qvariant_cast<QImage>(data->imageData());
        if (!other.isNull())
            image = other;
    }
    if (!image)
        return false;
    addPastedImage(*image);
    return true;
}

void AttachmentQueue::addPastedImage(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return;
    const QString filename = QStringLiteral("pasted-image-%1.png").arg(m_now().toSecsSinceEpoch());
    // The limit applies to the PNG bytes, before base64 makes them about a third larger.
    if (png.size() > FileAttachment::maxImageBytes) {
        Q_EMIT refused(QStringLiteral("“%1” is too large to attach: images can be up to %2 MB.")
                           .arg(filename)
                           .arg(FileAttachment::maxImageBytes / (1024 * 1024)));
        return;
    }
    const FileAttachment attachment{
        QUuid::createUuid(), filename,
        FileAttachment::Image{QString::fromLatin1(png.toBase64()), QStringLiteral("image/png")}};
    setPending(m_pending + QList<FileAttachment>{attachment});
}
