#pragma once

#include "fileeventstream.h"
#include "knowledgebase.h"
#include "searchindex.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FolderWatcher;
class SettingsStore;

// The user's knowledge bases and what the conversation takes from them: the list kept in
// "knowledge/index.json", the active base, the sources offered to the knowledge tools, and the
// status of the background work on bases. The index of every base is kept in step with its folder:
// at start, when a base is added, and about two seconds after files in it change. Lives on the GUI
// thread; indexing runs on one worker of its own, one synchronisation or removal at a time.
class KnowledgeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> activeKBId READ activeKBId WRITE setActiveKBId NOTIFY activeKBIdChanged)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY isIngestingChanged)
    Q_PROPERTY(QString ingestProgress READ ingestProgress NOTIFY ingestProgressChanged)

public:
    // What the user is asked to pick: no desktop dialog offers a folder or a file at once.
    enum class Pick { Folder, ZipArchive };
    Q_ENUM(Pick)

    // Where the store keeps things and how it asks the user; real defaults for every field.
    struct Environment {
        // The knowledge folder; "knowledge" in the data folder when empty.
        QString directory;
        // The index of every base; the process's shared index when not set.
        std::shared_ptr<SearchIndex> index;
        // The file events of the base folders.
        FileEventStream::Options events;
        // Shows an open dialog for one item of that kind; the chosen path, or none when cancelled.
        // Nothing is picked when not set.
        std::function<QCoro::Task<std::optional<QString>>(Pick)> pick;
    };

    explicit KnowledgeStore(QObject *parent = nullptr);
    // Reads the list of bases and starts synchronising their index.
    explicit KnowledgeStore(Environment environment, QObject *parent = nullptr);
    ~KnowledgeStore() override;

    // The bases in the user's order.
    QList<KnowledgeBase> bases() const
    {
        return m_bases;
    }
    // Replaces the list as it is held, without writing it or indexing.
    void setBases(QList<KnowledgeBase> bases);
    // The base whose id is the active id; none when no base is active or it is gone.
    std::optional<KnowledgeBase> activeKB() const;

    std::optional<QUuid> activeKBId() const
    {
        return m_activeKBId;
    }
    // Every assignment is announced, also of the same value; a change of base empties the caches
    // of the prompt's section for the base.
    void setActiveKBId(std::optional<QUuid> id);

    bool isIngesting() const
    {
        return m_isIngesting;
    }
    QString ingestProgress() const
    {
        return m_ingestProgress;
    }
    // "Indexing NAME… N of M files" while a base with 25 or more new or changed files is
    // indexed; none otherwise.
    std::optional<QString> indexStatus() const
    {
        return m_indexStatus;
    }

    // The languages ("en", "de") the notes of all bases are written in, found after each
    // synchronisation.
    QStringList noteLanguages() const
    {
        return m_noteLanguages;
    }

    // One source per knowledge base, the active one first; empty when there is none.
    QList<SearchIndex::Source> searchSources() const;
    SearchIndex &searchIndex() const;
    QString knowledgeDirectory() const
    {
        return m_directory;
    }
    QString indexFilePath() const;
    // The documents whose whole text the prompt's notes section inlines.
    QStringList cachedInlinedPaths() const
    {
        return m_cachedInlinedPaths;
    }
    // The prompt's section for the active base, once it has been put together; none before.
    std::optional<QString> cachedContextBlock() const
    {
        return m_cachedContextBlock;
    }
    // "## Your notes" with one line per base, while bases exist and none is active.
    std::optional<QString> yourNotesSection() const;
    // "## Note languages", when the notes are written in two or more languages.
    std::optional<QString> noteLanguagesSection() const;
    // Updates the active base's wiki from an answer when that base keeps one; returns at once.
    void updateWiki(const QString &question, const QString &answer, SettingsStore &settings);

    // Re-arms the watcher with every base's folder, then queues the synchronisation of these bases
    // (every base when none), one after the other.
    void syncIndex(const std::optional<QList<KnowledgeBase>> &bases = std::nullopt);
    // Records the number of files a synchronisation found; writes the list when it changed.
    void setFileCount(const QString &sourceId, int count);
    // Synchronises the bases whose folders, links resolved, are among `roots`.
    void rootsChanged(const QStringList &roots);

    // Adds the folder or ZIP archive at `path` as a base, or finds the base already over that
    // folder, and makes it the active one. `name`, when given, replaces the item's own. None when
    // it cannot be added (neither a folder nor a readable archive).
    QCoro::Task<std::optional<KnowledgeBase>> addFolder(QString path, std::optional<QString> name = std::nullopt);
    // Asks the user for a folder or an archive and adds it; returns at once. Ignored while
    // another pick runs.
    void addFromPicker(Pick kind);
    // Removes the base with this id from the list and the index. A base's wiki and its unpacked
    // copy are deleted with it; a folder of the user's is never touched.
    void removeBase(const QUuid &id);

Q_SIGNALS:
    void activeKBIdChanged();
    void basesChanged();
    void isIngestingChanged();
    void ingestProgressChanged();
    void indexStatusChanged();
    void noteLanguagesChanged();

private:
    QCoro::Task<> ingestFromPicker(Pick kind);
    // Appends, writes the list, activates and indexes the new base.
    void registerBase(const KnowledgeBase &base);
    void writeList() const;
    void setIngesting(bool ingesting, const QString &progress);
    void setIndexStatus(const std::optional<QString> &status);
    void setNoteLanguages(const QStringList &languages);
    void activeBaseChanged();
    void watchRoots();
    void loadList();

    QString m_directory;
    std::shared_ptr<SearchIndex> m_index;
    std::function<QCoro::Task<std::optional<QString>>(Pick)> m_pick;
    FolderWatcher *m_watcher = nullptr;  // a child
    QList<KnowledgeBase> m_bases;
    std::optional<QUuid> m_activeKBId;
    std::optional<QString> m_cachedContextBlock;
    QStringList m_cachedInlinedPaths;
    bool m_isIngesting = false;
    QString m_ingestProgress;
    std::optional<QString> m_indexStatus;
    QStringList m_noteLanguages;
};
