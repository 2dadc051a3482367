#pragma once

#include <QSet>
#include <QString>

// Which files of a knowledge base count as text and which folders no walk over a base enters.
class KnowledgeIngestor {
public:
    // Lower-case extensions of text files; the empty one stands for files without an extension.
    static const QSet<QString> &allowedExtensions();
    // Folder names compared whole and case-sensitively, one path component at a time.
    static const QSet<QString> &skippedFolders();
};
