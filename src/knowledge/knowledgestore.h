#pragma once

#include "aiservice.h"
#include "canceltoken.h"
#include "fileeventstream.h"
#include "knowledgebase.h"
#include "searchindex.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class FolderWatcher;
class SettingsStore;
class WikiRunQueue;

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
    Q_PROPERTY(QString wikiUpdateStatus READ wikiUpdateStatusText NOTIFY wikiUpdateStatusChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(bool isWikiBuilding READ isWikiBuilding NOTIFY isWikiBuildingChanged)
    Q_PROPERTY(QString wikiBuildProgress READ wikiBuildProgress NOTIFY wikiBuildProgressChanged)
    Q_PROPERTY(QStringList wikiBuildPagesWritten READ wikiBuildPagesWritten NOTIFY wikiBuildPagesWrittenChanged)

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
        // The time a wiki update's status stays; real time when not set.
        std::shared_ptr<Clock> clock;
    };

    // The prompt's section for a base and the files it quotes, by their paths below the root.
    struct ContextBlock {
        QString text;
        QStringList inlinedPaths;
        // The files quoted only in part, with the last line of each the prompt holds (in part).
        QHash<QString, qint64> quotedUpTo;
    };

    // Why a note could not be saved.
    struct SaveNoteError {
        enum class Kind {
            writeFailed,  // the file could not be written, or every free name was taken
            noActiveKB,  // no base to save into, or it was removed meanwhile
            invalidPath,  // the folder asked for lies outside the base
            folderFailed,  // the folder could not be created
        };
        Kind kind = Kind::writeFailed;
        QString message;

        QString localizedDescription() const;
    };
    // Where a note went, or why it did not.
    struct SaveNoteResult {
        std::optional<QString> path;
        std::optional<SaveNoteError> error;
    };
    // An ordered list of front-matter keys and values, written as given.
    using FrontMatter = QList<std::pair<QString, QString>>;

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
    // A short line about the wiki or a saved note, while there is one to show.
    std::optional<QString> wikiUpdateStatus() const
    {
        return m_wikiUpdateStatus;
    }
    QString wikiUpdateStatusText() const
    {
        return m_wikiUpdateStatus.value_or(QString());
    }
    void setWikiUpdateStatus(const std::optional<QString> &status);
    // "Indexing NAME… N of M files" while a base with 25 or more new or changed files is
    // indexed; none otherwise.
    std::optional<QString> indexStatus() const
    {
        return m_indexStatus;
    }
    // The one line the chat shows of the work on bases: a base being added, then indexed, else
    // the wiki's status; empty while nothing runs.
    QString statusLine() const;

    // One source per knowledge base, the active one first; empty when there is none.
    QList<SearchIndex::Source> searchSources() const;
    SearchIndex &searchIndex() const;
    QString knowledgeDirectory() const
    {
        return m_directory;
    }
    QString indexFilePath() const;
    // The documents whose text the prompt's notes section inlines.
    QStringList cachedInlinedPaths() const
    {
        return m_cachedInlinedPaths;
    }
    // Those of them inlined only in part, with the last line the section holds of each.
    QHash<QString, qint64> cachedInlinedCuts() const
    {
        return m_cachedInlinedCuts;
    }
    // The prompt's section for the active base, once it has been put together; none before.
    std::optional<QString> cachedContextBlock() const
    {
        return m_cachedContextBlock;
    }
    // The state of the active base's repository, once git has told it; none outside one.
    std::optional<QString> cachedGitContext() const
    {
        return m_cachedGitContext;
    }
    // Forgets the section and the repository state, then asks git afresh for the active base
    // (never for an unpacked archive) and rebuilds the section when it answers.
    void reloadGitContext();
    // Builds the active base's section off the GUI thread and keeps it; a build started later
    // always wins over one started before it.
    void rebuildContextBlock();
    // "## Your notes" with one line per base, while bases exist and none is active.
    std::optional<QString> yourNotesSection() const;
    // The languages the notes are written in ("en", "de"), as the index detected them.
    QStringList noteLanguages() const
    {
        return m_noteLanguages;
    }
    void setNoteLanguages(const QStringList &languages);
    // "## Note languages", when the notes are written in two or more languages.
    std::optional<QString> noteLanguagesSection() const;

    // The section for `base`: its wiki when it has one, else its overview and small files, with
    // the repository's state and its tree either way. Reads only files; runs on any thread.
    static ContextBlock contextBlock(const KnowledgeBase &base, const std::optional<QString> &gitContext,
                                     const QString &knowledgeDirectory);
    // The base's name and its folders and indexed files below, drawn as a tree, at most `maxLines`.
    static QString fileTree(const KnowledgeBase &base, int maxLines);
    static void appendTree(const QString &folder, const QString &prefix, QStringList &lines, int maxLines,
                           const QString &canonicalRoot);
    // The first of CLAUDE.md, README.md, readme.md and README.txt with text, cut to 4,096 characters.
    static std::optional<QString> projectOverview(const KnowledgeBase &base);
    // Small text files quoted whole, key files and smaller files first, within `maxCharacters`.
    static ContextBlock inlinedFiles(const KnowledgeBase &base, int maxCharacters);

    // Writes a note into the active base: in `subfolder` (created when missing), or in the root
    // when it is none or empty, under a name no file has yet. The day's date leads the name
    // whenever a folder is given, even an empty one. Rebuilds the section when it is written.
    SaveNoteResult saveNote(const QString &title, const QString &slug, const QString &body,
                            const std::optional<QString> &subfolder, const std::optional<FrontMatter> &frontMatter);
    // The same into the base with this id, active or not, as long as it is still listed.
    SaveNoteResult saveNote(const QUuid &baseId, const QString &title, const QString &slug, const QString &body,
                            const std::optional<QString> &subfolder, const std::optional<FrontMatter> &frontMatter);
    // Has the model of the current settings build the wiki of the base with `baseId` (the active
    // base when none), or build it anew; returns at once, and does nothing without such a base or
    // while a build runs. The active base stays as it is. A base's builds and updates run one
    // after another.
    void buildWiki(SettingsStore &settings, std::optional<QUuid> baseId = std::nullopt);
    bool isWikiBuilding() const
    {
        return m_isWikiBuilding;
    }
    // The running or last build's line: its start, each step, then "Done — N pages written" or
    // "Error: " and why.
    QString wikiBuildProgress() const
    {
        return m_wikiBuildProgress;
    }
    // The titles the running or last build wrote, in order.
    QStringList wikiBuildPagesWritten() const
    {
        return m_wikiBuildPagesWritten;
    }
    // Whether the last build ended with an error; false while one runs.
    bool wikiBuildFailed() const
    {
        return m_wikiBuildFailed;
    }
    // Has the model amend the active base's wiki from an answer of more than 150 characters,
    // when that base keeps a wiki; returns at once. What it does shows in the update status.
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
    void wikiUpdateStatusChanged();
    void statusLineChanged();
    void isWikiBuildingChanged();
    void wikiBuildProgressChanged();
    void wikiBuildPagesWrittenChanged();
    // The section for the active base was built or forgotten.
    void contextBlockChanged();
    void noteLanguagesChanged();

private:
    QCoro::Task<> ingestFromPicker(Pick kind);
    // Activates the base over this folder (links resolved), when there is one.
    std::optional<KnowledgeBase> activateBaseOver(const QString &path);
    // Appends, writes the list, activates and indexes the new base.
    void registerBase(const KnowledgeBase &base);
    void writeList() const;
    void setIngesting(bool ingesting, const QString &progress);
    void setIndexStatus(const std::optional<QString> &status);
    void setContextBlock(std::optional<QString> text, ContextBlock block);
    void watchRoots();
    void loadList();
    QCoro::Task<> runWikiBuild(KnowledgeBase base, AIServicePtr service, CancelToken token);
    QCoro::Task<> runWikiUpdate(KnowledgeBase base, QString question, QString answer, AIServicePtr service,
                                CancelToken token);
    QCoro::Task<> clearWikiUpdateStatusLater();
    void setWikiBuilding(bool building);
    void setWikiBuildProgress(const QString &progress);

    QString m_directory;
    std::shared_ptr<SearchIndex> m_index;
    std::function<QCoro::Task<std::optional<QString>>(Pick)> m_pick;
    FolderWatcher *m_watcher = nullptr;  // a child
    QList<KnowledgeBase> m_bases;
    std::optional<QUuid> m_activeKBId;
    std::optional<QString> m_cachedContextBlock;
    QStringList m_cachedInlinedPaths;
    QHash<QString, qint64> m_cachedInlinedCuts;
    std::optional<QString> m_cachedGitContext;
    // Only the latest git request and the latest build may land.
    quint64 m_gitGeneration = 0;
    quint64 m_contextGeneration = 0;
    QStringList m_noteLanguages;
    std::optional<QString> m_wikiUpdateStatus;
    std::shared_ptr<Clock> m_clock;
    WikiRunQueue *m_wikiRuns = nullptr;  // a child
    bool m_isWikiBuilding = false;
    bool m_wikiBuildFailed = false;
    QString m_wikiBuildProgress;
    QStringList m_wikiBuildPagesWritten;
    bool m_isIngesting = false;
    QString m_ingestProgress;
    std::optional<QString> m_indexStatus;
};
