#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

namespace QCoro {
template <typename T>
class Task;
}

// A file the user attached to a question, already read into memory.
struct FileAttachment {
    struct Text {
        QString text;
    };
    struct Image {
        QString base64;  // standard alphabet, padded, no line breaks
        QString mimeType;
    };
    using AttachmentType = std::variant<Text, Image>;

    // What a load gave: the attachment, or nothing with a reason for the user (empty when
    // there is none worth telling, such as an unreadable file or a PDF without text).
    struct LoadResult;

    QUuid id;
    QString filename;
    AttachmentType type;

    bool isImage() const
    {
        return std::holds_alternative<Image>(type);
    }
    const Image *image() const
    {
        return std::get_if<Image>(&type);
    }
    const Text *text() const
    {
        return std::get_if<Text>(&type);
    }

    // Byte limits; larger files are refused with a message.
    static constexpr qint64 maxImageBytes = 20 * 1024 * 1024;
    static constexpr qint64 maxTextBytes = 2 * 1024 * 1024;  // also the text taken from a PDF
    static constexpr qint64 maxPdfFileBytes = 100 * 1024 * 1024;

    // Reads a file; nullopt when it cannot become an attachment, with the reason in *refusal
    // when one is worth telling the user (too large, binary, unsupported or unreadable image).
    // Runs on the caller's thread and may be any thread.
    static std::optional<FileAttachment> load(const QString &path, QString *refusal = nullptr);
    // The same as load() on a worker thread, so a large file does not stall the caller.
    // Include <QCoroTask> to await it.
    static QCoro::Task<LoadResult> loadInBackground(QString path);

    // MIME type for an image extension, compared in lower case. TIFF, BMP and anything
    // unknown give "image/png".
    static QString mimeType(const QString &extension);
    // The trimmed texts of the pages that have any, joined by an empty line; nullopt when the
    // document cannot be opened or no page has text.
    static std::optional<QString> pdfText(const QString &path);
    // The lower-case extensions that make a file an image attachment.
    static const QStringList &imageExtensions();
};

struct FileAttachment::LoadResult {
    std::optional<FileAttachment> attachment;
    QString refusal;
};
