#pragma once

#include <QString>
#include <QUuid>

// One knowledge base: a folder of the user's notes that the assistant can search.
struct KnowledgeBase {
    QUuid id;
    QString name;
    QString rootURL;  // the folder that is read
    int fileCount = 0;

    friend bool operator==(const KnowledgeBase &, const KnowledgeBase &) = default;
};
