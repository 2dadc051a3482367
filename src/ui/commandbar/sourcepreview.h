#pragma once

#include "citedfile.h"
#include "commandbarviewmodel.h"
#include "knowledgestore.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration>
#include <optional>

// What the preview of the view model's cited file shows and does: the file found (or refused, or
// gone), its numbered lines with the cited row, or the PDF's page count and cited page, and the
// buttons' actions. The file is found and read once, off the GUI thread, within the read limits.
class SourcePreview : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(KnowledgeStore *knowledgeStore READ knowledgeStore WRITE setKnowledgeStore NOTIFY knowledgeStoreChanged)
    Q_PROPERTY(State state READ state NOTIFY loaded)
    Q_PROPERTY(QString title READ title NOTIFY loaded)
    Q_PROPERTY(QString citedPath READ citedPath NOTIFY loaded)
    Q_PROPERTY(bool isPdf READ isPdf NOTIFY loaded)
    Q_PROPERTY(QString message READ message NOTIFY loaded)
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY loaded)
    Q_PROPERTY(int scrollRow READ scrollRow NOTIFY loaded)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY loaded)
    Q_PROPERTY(bool canShowInFolder READ canShowInFolder NOTIFY loaded)
    Q_PROPERTY(bool canOpenInObsidian READ canOpenInObsidian NOTIFY loaded)
    Q_PROPERTY(QString filePath READ filePath NOTIFY loaded)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY loaded)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY loaded)

public:
    enum class State { Loading, Lines, Pdf, Missing, Refused };
    Q_ENUM(State)
    enum Role { TextRole = Qt::UserRole + 1, NumberRole, HighlightedRole };

    explicit SourcePreview(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);
    KnowledgeStore *knowledgeStore() const;
    void setKnowledgeStore(KnowledgeStore *store);

    State state() const
    {
        return m_state;
    }
    // The file name, then ", page " and the page of a PDF, or ":" and the line.
    QString title() const;
    QString citedPath() const;
    bool isPdf() const;
    QString message() const;
    // -1 when no row is highlighted.
    int highlightedRow() const;
    int scrollRow() const;
    bool canOpen() const;
    bool canShowInFolder() const;
    bool canOpenInObsidian() const
    {
        return m_obsidianLink.has_value();
    }
    QString filePath() const
    {
        return m_file.path;
    }
    int pageCount() const
    {
        return m_pageCount;
    }
    int pageIndex() const;

    // Finds and reads the view model's cited file; once.
    Q_INVOKABLE void load();
    Q_INVOKABLE void openInObsidian() const;
    Q_INVOKABLE void openFile() const;
    Q_INVOKABLE void showInFolder() const;
    Q_INVOKABLE void close();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the worker finds; a value.
    struct Contents {
        CitedFile file;
        QStringList lines;
        int pageCount = 0;
        std::optional<QUrl> obsidianLink;
    };
    static Contents read(const Citation &citation, const QList<KnowledgeBase> &bases, const SearchIndex &index,
                         const QList<SearchIndex::Source> &sources);

Q_SIGNALS:
    void viewModelChanged();
    void knowledgeStoreChanged();
    void loaded();

private:
    void followCitation();
    void take(const Contents &contents);

    QPointer<CommandBarViewModel> m_viewModel;
    QPointer<KnowledgeStore> m_knowledgeStore;
    std::optional<Citation> m_citation;
    State m_state = State::Loading;
    CitedFile m_file;
    QStringList m_lines;
    int m_pageCount = 0;
    std::optional<QUrl> m_obsidianLink;
    QFutureWatcher<Contents> m_watcher;
    bool m_started = false;
};
