#pragma once

#include <QStringList>
#include <QUrl>

// Which links in model-written text may be shown as links and opened on a click: http, https,
// mailto and obsidian, and local files inside a knowledge-base folder.
class LinkPolicy {
public:
    // Whether a link of this form may appear as a link at all (files: any absolute path).
    static bool isLinkable(const QUrl &url);
    // Whether a click may open it: linkable, and a file only when it lies inside one of the roots
    // (symbolic links resolved, compared by path component).
    static bool mayOpen(const QUrl &url, const QStringList &knowledgeRoots);
};
