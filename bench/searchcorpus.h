#pragma once

#include <QString>

// A generated tree of notes that looks like a real one: Markdown notes of prose in several
// languages and scripts (headings, lists, links, code blocks, some front matter, some saved with
// CR LF), source and data files, and a few PDF files. The same count always gives the same tree.
namespace SearchCorpus {
struct Summary {
    int markdown = 0;
    int crlf = 0;  // of the Markdown notes
    int code = 0;
    int pdf = 0;
    qint64 bytes = 0;
};

// Writes about `notes` Markdown files (and the rest) below `root`. Needs a QGuiApplication for
// the PDF files.
Summary generate(const QString &root, int notes);
}  // namespace SearchCorpus
