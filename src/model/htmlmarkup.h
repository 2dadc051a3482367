#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <span>

// Small linear-time steps for reducing HTML to text, shared by the readers of web pages and of
// e-mail bodies.
namespace HtmlMarkup {

struct Entity {
    QStringView name;  // with its "&" and ";"
    QChar value;
};

// Every "<", at least one character other than ">", and ">" becomes `replacement`, as the
// expression "<[^>]+>" would match; "<>" and a "<" with no ">" after it stay text.
QString replaceTags(const QString &text, QStringView replacement);

// Decodes the given entities in one pass: decoded text is never read again, so "&amp;lt;"
// becomes "&lt;". Any other entity stays as written.
QString decodeEntities(const QString &text, std::span<const Entity> entities);

}  // namespace HtmlMarkup
