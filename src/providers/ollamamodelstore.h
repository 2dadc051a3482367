#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// What a scan of the store found to reclaim: blob files no manifest names, with their total size.
struct LeftoverScan {
    qint64 bytes = 0;
    QStringList files;  // absolute paths, in the order the folder listing gave them

    friend bool operator==(const LeftoverScan &, const LeftoverScan &) = default;
};

// The local server's model store on disk: "manifests" (one JSON file per installed model, at any
// depth) naming the "blobs" (files "sha256-<64 hex>") that make the model up.
//
// The scan offers a blob only when nothing can still need it: every manifest was read and parsed
// (walked without following links), and the file is a regular file (not a link, not a folder)
// named as a digest, named by no manifest and not changed within the fresh window. It offers
// nothing while any "partial" file changed within that window (a pull is writing), or when the
// blobs folder is not writable by us. Blocking file work: run it off the GUI thread.
class OllamaModelStore {
public:
    static constexpr std::chrono::minutes freshWindow{10};

    // `$OLLAMA_MODELS` when set, else ".ollama/models" in the home folder.
    static QString location();

    static LeftoverScan scanLeftoverDownloads(const QString &store,
                                              const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Removes each path that is still a regular file (never a link or a folder); failures are
    // ignored and the next path is handled.
    static void deleteFiles(const QStringList &files);
    // The digests the manifests name, as blob file names; nullopt unless every manifest was read
    // and parsed.
    static std::optional<QSet<QString>> referencedBlobs(const QString &store);
    static bool isDigestName(const QString &name);
};
