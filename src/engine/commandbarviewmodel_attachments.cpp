// Files and images the user attaches: picked, dropped or pasted.

#include "commandbarviewmodel.h"

#include "fileattachmentpicker.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

namespace {

// Turns picked, dropped and pasted content into pending attachments or text. Local files from a
// drop or paste wait in a queue that a single coroutine empties, while a picked file comes
// straight from the dialog; both end in takeAttachment, which sorts images from text. Pasted
// images skip the queue and are encoded as PNG in memory. The coroutines check after each wait
// that the view model still exists.
constexpr qsizetype maxPastedFiles = 5;

// Only for text attachments, as text() is dereferenced unchecked; takeAttachment deals with images
// first. A file a.txt holding "hi" gives "[a.txt]\nhi".
QString textBlock(const FileAttachment &attachment)
{
    return QLatin1Char('[') + attachment.filename + QStringLiteral("]\n") + attachment.text()->text;
}

std::optional<QImage> imageFrom(const QMimeData &data, const QString &format)
{
    // A missing format and data that cannot be decoded give the same empty result, so the caller
    // simply tries the next format.
    if (!data.hasFormat(format))
        return std::nullopt;
    const QImage image = QImage::fromData(data.data(format));
    if (image.isNull())
        return std::nullopt;
    return image;
}

}  // namespace

void CommandBarViewModel::pickAttachment()
{
    pickAttachmentTask();
}

QCoro::Task<> CommandBarViewModel::pickAttachmentTask()
{
    QPointer<CommandBarViewModel> self(this);
    // A picker supplied with the services is used first, the standard dialog otherwise.
    std::function<QCoro::Task<FileAttachment::LoadResult>()> pick = m_services.pickFile;
    if (!pick)
        pick = &FileAttachmentPicker::pickFile;
    const FileAttachment::LoadResult result = co_await pick();
    if (!self)
        co_return;
    // Refusal and attachment are tested separately; a result with neither changes nothing.
    if (!result.refusal.isEmpty())
        Q_EMIT attachmentRefused(result.refusal);
    // False sends a picked text file to the context, while dropped files pass true and go into the
    // input.
    if (result.attachment)
        takeAttachment(*result.attachment, false);
}

void CommandBarViewModel::addAttachment(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    // Queued before the flag is tested: a running loop finds the new path by itself, and a second
    // loop would break the order.
    m_queuedAttachments.append(url.toLocalFile());
    if (!m_loadingAttachments)
        loadQueuedAttachments();
}

// One file at a time, so text blocks land in the input in the order the files were given.
QCoro::Task<> CommandBarViewModel::loadQueuedAttachments()
{
    QPointer<CommandBarViewModel> self(this);
    // Set before the first wait, so files added in the same burst join this loop.
    m_loadingAttachments = true;
    while (!m_queuedAttachments.isEmpty()) {
        // Remembered before the load; if the number has changed afterwards, the result is dropped
        // without a message and the loop goes on with the next path.
        const quint64 generation = m_attachmentGeneration;
        const QString path = m_queuedAttachments.takeFirst();
        const FileAttachment::LoadResult result = co_await FileAttachment::loadInBackground(path);
        if (!self)
            co_return;
        if (generation != m_attachmentGeneration)
            continue;
        if (!result.refusal.isEmpty())
            Q_EMIT attachmentRefused(result.refusal);
        if (result.attachment)
            takeAttachment(*result.attachment, true);
    }
    // There is no wait between finding the queue empty and clearing the flag, so on the GUI thread
    // no file can slip in between.
    m_loadingAttachments = false;
}

void CommandBarViewModel::removeAttachment(const QUuid &id)
{
    QList<FileAttachment> kept = m_attachments;
    // Works on a copy and publishes it only if something was removed.
    if (kept.removeIf([&id](const FileAttachment &attachment) { return attachment.id == id; }) > 0)
        setAttachments(kept);
}

void CommandBarViewModel::takeAttachment(const FileAttachment &attachment, bool textIntoInput)
{
    if (attachment.isImage()) {
        setAttachments(m_attachments + QList<FileAttachment>{attachment});
        return;
    }
    const QString block = textBlock(attachment);
    // Text in the input is kept: "Compare" becomes "Compare", a blank line, then the block.
    if (!textIntoInput)
        setContext(block);
    else if (m_inputText.isEmpty())
        setInputText(block);
    else
        setInputText(m_inputText + QStringLiteral("\n\n") + block);
}

bool CommandBarViewModel::handlePaste()
{
    // The clipboard needs a GUI application; without one the paste is left to the caller.
    const QClipboard *clipboard
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    return clipboard && handlePaste(clipboard->mimeData());
}

bool CommandBarViewModel::handlePaste(const QMimeData *data)
{
    if (!data)
        return false;
    QList<QUrl> files;
    // Web links are passed over, so a copied link alone does not count as a file.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    // Files win over an image in the same clipboard data. True means the paste was taken, although
    // the files load later.
    if (!files.isEmpty()) {
        // With seven files the first five are queued, in their given order.
        for (const QUrl &file : files.first(std::min(files.size(), maxPastedFiles)))
            addAttachment(file);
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

void CommandBarViewModel::addPastedImage(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    // An empty image or a failed encoding ends here without a message.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return;
    // Two pastes within one second share a name; the fresh id keeps them apart.
    const QString filename = QStringLiteral("pasted-image-%1.png").arg(now().toSecsSinceEpoch());
    // The limit applies to the PNG bytes, before Base64 makes them about a third larger.
    if (png.size() > FileAttachment::maxImageBytes) {
        Q_EMIT attachmentRefused(QStringLiteral("“%1” is too large to attach: images can be up to %2 MB.")
                                     .arg(filename)
                                     .arg(FileAttachment::maxImageBytes / (1024 * 1024)));
        return;
    }
    const FileAttachment attachment{
        QUuid::createUuid(), filename,
        FileAttachment::Image{QString::fromLatin1(png.toBase64()), QStringLiteral("image/png")}};
    setAttachments(m_attachments + QList<FileAttachment>{attachment});
}
