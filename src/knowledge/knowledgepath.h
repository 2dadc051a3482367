#pragma once

#include <QString>
#include <optional>

// Where a path that came from outside (the model, a citation, a stored chat) may lead inside a
// knowledge base. Lexical ".." is not enough: a base can hold symbolic links, so a path counts as
// inside only once every link is resolved and the result lies below the root's own resolved
// path, compared component by component ("/notes-old" is not inside "/notes").
namespace KnowledgePath {
// The local folder of a source's root (a file: URL is taken too), without a trailing "/".
QString localRoot(const QString &root);
// Whether `path` is `root` or lies below it, component by component. Both must be clean.
bool isWithin(const QString &path, const QString &root);
// `relative` joined to `root` with "." and ".." resolved as text; nothing when that leaves the root.
std::optional<QString> joined(const QString &root, const QString &relative);
enum class Containment { Inside, Outside, Missing };
// Where an item leads once its links are resolved; `resolved` gets that place when it is inside.
Containment contain(const QString &root, const QString &absolutePath, QString *resolved = nullptr);
// `relative` below `root`, resolved: nothing when it does not exist or leads outside.
std::optional<QString> existingInside(const QString &root, const QString &relative);
}  // namespace KnowledgePath
