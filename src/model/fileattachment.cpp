/*
 * Turns a file on disk into a text or image attachment held in memory, or into a refusal worded
 * for the user. The lower-cased suffix picks the path: images are read, converted to PNG where
 * needed and kept as Base64, PDFs go through Poppler, and other files are tried as text. Sizes are
 * checked before the content is taken in, and again on what was really read or extracted. The
 * background variant runs the same steps on a worker thread.
 */
#include "fileattachment.h"

#include "logging.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRectF>
#include <QStringDecoder>
#include <QtConcurrent>

#include <poppler-qt6.h>

#include <memory>

namespace {

QString megabytes(qint64 bytes)
{
    // Integer division drops a fraction, so this suits limits that are whole megabytes: 20 * 1024
    // * 1024 gives "20".
    return QString::number(bytes / (1024 * 1024));
}

// Poppler writes its complaints about broken files to stderr unless told otherwise.
void logPopplerMessage(const QString &message, const QVariant &)
{
    qCDebug(apiLogger).noquote() << "PDF reader:" << message;
}

void routePopplerMessages()
{
    // A local static is initialised once, even when several worker threads get here together, so
    // the handler is in place before a document is loaded.
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(&logPopplerMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
}

struct PdfExtraction {
    std::optional<QString> text;
    bool tooLong = false;
};

// maxUtf8Bytes < 0: no limit. Stops early once the limit is passed.
PdfExtraction extractPdfText(const QString &path, qint64 maxUtf8Bytes)
{
    routePopplerMessages();
    PdfExtraction out;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A document still locked by a password ends like an unreadable one: no text, and tooLong
    // stays false.
    if (!document || document->isLocked())
        return out;
    QStringList kept;
    qint64 total = 0;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        const QString text = page->text(QRectF()).trimmed();
        if (text.isEmpty())
            continue;
        if (maxUtf8Bytes >= 0) {
            // The 2 is the "\n\n" that join() puts between pages, so total is the UTF-8 size of
            // the joined text: pages of 10 and 5 bytes give 10 + 5 + 2 = 17.
            total += text.toUtf8().size() + (kept.isEmpty() ? 0 : 2);
            if (total > maxUtf8Bytes) {
                out.tooLong = true;
                return out;
            }
        }
        kept.append(text);
    }
    if (!kept.isEmpty())
        out.text = kept.join(QStringLiteral("\n\n"));
    return out;
}

// No bytes with tooLarge false means the file could not be opened or read; the caller needs both
// fields to tell that from a file over the limit.
struct BoundedRead {
    std::optional<QByteArray> bytes;  // nullopt: could not be read
    bool tooLarge = false;
};

// Never reads more than limit + 1 bytes, so a file that grows or lies about its size
// cannot exhaust memory.
BoundedRead readAtMost(const QFileInfo &info, qint64 limit)
{
    BoundedRead out;
    // Spares opening a file whose reported size is already over the limit; the read below checks
    // the real bytes.
    if (info.size() > limit) {
        out.tooLarge = true;
        return out;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // The extra byte tells a file of exactly limit bytes from a larger one: with a limit of 100,
    // getting 101 bytes means too large.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return out;
    if (bytes.size() > limit)
        out.tooLarge = true;
    else
        out.bytes = std::move(bytes);
    return out;
}

bool canDecodeHeic()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains("heic") || formats.contains("heif");
}

// Providers take only a few image formats; TIFF, BMP (and HEIC where Qt can read it) go as PNG.
bool needsPngConversion(const QString &extension)
{
    return extension == QLatin1String("tiff") || extension == QLatin1String("bmp")
        || extension == QLatin1String("heic");
}

std::optional<QByteArray> convertToPng(const QByteArray &bytes)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    // No format is named, so the reader detects it from the content and not from the file's
    // extension.
    QImageReader reader(&input);
    reader.setAutoTransform(true);  // PNG has no orientation tag; bake it into the pixels
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    if (!image.save(&output, "PNG"))
        return std::nullopt;
    return png;
}

QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // UTF-8 has to be tried first, because Latin-1 accepts any bytes. C3 A9 decodes as "é" here,
    // while E9 followed by a space is an error in UTF-8 and becomes "é " through Latin-1.
    if (!utf8.hasError())
        return text;
    // Every byte is a Latin-1 character, so this never fails.
    return QString::fromLatin1(bytes);
}

QString quoted(const QString &filename)
{
    return QStringLiteral("“%1”").arg(filename);
}

}  // namespace

const QStringList &FileAttachment::imageExtensions()
{
    static const QStringList extensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("heic"),
        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("tiff"), QStringLiteral("bmp"),
    };
    return extensions;
}

QString FileAttachment::mimeType(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    return QStringLiteral("image/png");
}

std::optional<QString> FileAttachment::pdfText(const QString &path)
{
    // A negative limit switches the size count off, so tooLong cannot be set and the text alone
    // tells the outcome.
    return extractPdfText(path, -1).text;
}

std::optional<FileAttachment> FileAttachment::load(const QString &path, QString *refusal)
{
    // Cleared first, so that the plain nullopt returns below leave an empty reason and not one
    // from an earlier call.
    if (refusal)
        refusal->clear();
    const auto refuse = [refusal](const QString &reason) -> std::optional<FileAttachment> {
        if (refusal)
            *refusal = reason;
        return std::nullopt;
    };

    const QFileInfo info(path);
    // Folders, devices and pipes are nothing to read whole (a pipe would block forever).
    if (!info.isFile())
        return std::nullopt;
    const QString filename = info.fileName();
    // Only the part after the last dot counts: "scan.v2.PDF" gives "pdf". The comparisons below
    // rely on lower case.
    const QString extension = info.suffix().toLower();

    if (imageExtensions().contains(extension)) {
        // Asked before reading, so a HEIC file that Qt cannot decode is refused without loading
        // its bytes.
        if (extension == QLatin1String("heic") && !canDecodeHeic())
            return refuse(QStringLiteral("%1 can’t be attached: HEIC images aren’t supported. "
                                         "Save it as JPEG or PNG and try again.")
                              .arg(quoted(filename)));
        const QString tooLarge = QStringLiteral("%1 is too large to attach: images can be up to %2 MB.")
                                     .arg(quoted(filename), megabytes(maxImageBytes));
        BoundedRead read = readAtMost(info, maxImageBytes);
        if (read.tooLarge)
            return refuse(tooLarge);
        if (!read.bytes)
            return std::nullopt;
        QByteArray bytes = std::move(*read.bytes);
        QString mime = mimeType(extension);
        if (needsPngConversion(extension)) {
            std::optional<QByteArray> png = convertToPng(bytes);
            if (!png)
                return refuse(QStringLiteral("%1 can’t be attached: the image could not be read. "
                                             "Save it as JPEG or PNG and try again.")
                                  .arg(quoted(filename)));
            // The limit is checked again because a PNG can be larger than the compressed source it
            // was made from.
            if (png->size() > maxImageBytes)
                return refuse(tooLarge);
            bytes = std::move(*png);
            mime = QStringLiteral("image/png");
        }
        // The limit applies to the bytes before encoding. Base64 uses four characters for three
        // bytes, so a 20 MB image becomes about 27 million characters.
        return FileAttachment{QUuid::createUuid(), filename, Image{QString::fromLatin1(bytes.toBase64()), mime}};
    }

    if (extension == QLatin1String("pdf")) {
        if (info.size() > maxPdfFileBytes)
            return refuse(QStringLiteral("%1 is too large to attach: PDF files can be up to %2 MB.")
                              .arg(quoted(filename), megabytes(maxPdfFileBytes)));
        PdfExtraction pdf = extractPdfText(path, maxTextBytes);
        // This has to come before the check for missing text: an extraction that was cut off has
        // no text either, and would otherwise fail without a reason.
        if (pdf.tooLong)
            return refuse(QStringLiteral("The text of %1 is too long to attach: it can be up to %2 MB.")
                              .arg(quoted(filename), megabytes(maxTextBytes)));
        if (!pdf.text || pdf.text->isEmpty())
            return std::nullopt;
        return FileAttachment{QUuid::createUuid(), filename, Text{std::move(*pdf.text)}};
    }

    BoundedRead read = readAtMost(info, maxTextBytes);
    if (read.tooLarge)
        return refuse(QStringLiteral("%1 is too large to attach: text files can be up to %2 MB.")
                          .arg(quoted(filename), megabytes(maxTextBytes)));
    if (!read.bytes)
        return std::nullopt;
    // A zero byte marks the content as binary. This also turns away UTF-16 text with ASCII
    // letters, since each of those carries a zero byte.
    if (read.bytes->contains('\0'))
        return refuse(QStringLiteral("%1 is not a text file, so it can’t be attached.").arg(quoted(filename)));
    return FileAttachment{QUuid::createUuid(), filename, Text{decodeText(*read.bytes)}};
}

QCoro::Task<FileAttachment::LoadResult> FileAttachment::loadInBackground(QString path)
{
    // The lambda holds its own copy of the path and fills a result of its own, so the worker
    // shares no local variables with the waiting coroutine.
    const auto work = [path] {
        LoadResult result;
        result.attachment = load(path, &result.refusal);
        return result;
    };
    QFuture<LoadResult> future = QtConcurrent::run(work);
    co_return co_await future;
}
