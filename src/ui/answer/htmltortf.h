#pragma once

#include <QByteArray>
#include <QString>

// Converts the HTML fragment of rich copy (its fixed tag set only: h1-h6, p, br, ul, li,
// blockquote, pre, code, a href, strong, em, s) into an RTF document. Text is escaped and
// everything outside ASCII is written as \uN with a "?" fallback, so the result is plain 7-bit RTF.
QByteArray htmlToRtf(const QString &html);
