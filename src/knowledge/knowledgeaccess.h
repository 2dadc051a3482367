#pragma once

#include <QByteArrayView>
#include <QFileInfo>
#include <QString>
#include <QStringView>

// Whether a file's text may reach a model. Every way text leaves a knowledge base asks this one
// rule: the index, the file tree and kb_list, kb_read_file, the plain search, the overview and
// the files quoted into the prompt. Refused are paths with a hidden component or a skipped folder
// below the root, names that secrets go by, and texts that hold a private key; a symbolic link is
// judged by what it leads to as well as by its own name.
namespace KnowledgeAccess {
// How much of a file's start is searched for a private key.
inline constexpr qsizetype keyProbeBytes = 4096;

// ".env" and "*.env", "*.pem", "*.key" and "*.key.*", SSH private keys ("id_rsa", "id_dsa",
// "id_ecdsa", "id_ed25519" and their variants, but not "*.pub"), "*.p12", "*.pfx", ".netrc",
// ".pgpass" and "credentials". Letter case does not matter.
bool isSecretName(QStringView name);
// Whether one component of a path below a root passes: not hidden, not a skipped folder, and for
// a file not named like a secret.
bool allowsName(QStringView name, bool isFolder);
// Whether every component of `relative` ("/"-separated, below a root) passes, the last one taken
// as a file unless `isFolder`.
bool allowsPath(QStringView relative, bool isFolder = false);
// Whether `head` holds a "-----BEGIN … PRIVATE KEY-----" line.
bool holdsPrivateKey(QByteArrayView head);
// The whole rule for `relative` below `root`: the path as given and its target with every link
// resolved must both pass and lie inside the root, and a file's first 4 KB must hold no private
// key. False when nothing is there.
bool mayReachModel(const QString &root, const QString &relative);
// Whether a listing of a folder below `root` (the file tree, kb_list) names `entry`: a folder by
// its name, a file or a link by the whole rule. File types are the listing's own choice.
bool listsEntry(const QString &root, const QFileInfo &entry);
}  // namespace KnowledgeAccess
