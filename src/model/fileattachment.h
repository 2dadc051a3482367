#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

namespace QCoro {
template<typename T>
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

    QUuid id;
    QString filename;
    AttachmentType type;

    bool isImage() const { return std::holds_alternative<Image>(type); }
    const Image *image() const { return std::get_if<Image>(&type); }
    const Text *text() const { return std::get_if<Text>(&type); }

    // Reads a file; nullopt when it cannot become an attachment, with the reason in *refusal
    // when one is worth telling the user (too large, binary, unsupported image format).
    static std::optional<FileAttachment> load(const QString &path, QString *refusal = nullptr);
    static QString mimeType(const QString &extension);
    static std::optional<QString> pdfText(const QString &path);
    static const QStringList &imageExtensions();
};
