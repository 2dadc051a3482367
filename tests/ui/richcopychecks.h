#pragma once

#include <QByteArray>
#include <QString>

// Checks shared by the rich copy tests.
namespace RichCopyChecks {

// Whether every tag of the HTML is one of the fixed set rich copy writes, and every attribute
// is a quoted href without quotes or angle brackets inside.
bool onlyKnownTags(const QString &html, QString *offending = nullptr);

// Braces balanced and never closed early, the header first. Returns an empty string when well
// formed, otherwise what is wrong.
QString rtfStructureProblem(const QByteArray &rtf);

// The text unrtf reads from the RTF (from its HTML output), or a null string
// when unrtf fails; `error` receives its complaint.
QString unrtfText(const QByteArray &rtf, QString *error);

}  // namespace RichCopyChecks
