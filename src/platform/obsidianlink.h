#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The link that opens a file in Obsidian: only for a file inside a vault, a folder above it (the
// root excluded) that holds ".obsidian".
namespace ObsidianLink {
std::optional<QUrl> forFile(const QString &path);
// "obsidian://open?path=" and the path with everything but letters, marks, digits and "/-._~"
// percent-encoded as UTF-8.
QString linkText(const QString &path);
}  // namespace ObsidianLink
