/*
 * Loads the file behind a citation and serves its text as numbered rows, or a page count when it
 * is a PDF. load() needs both the view model and the knowledge store; it starts read() on a worker
 * thread, and take() puts the result into the model once the watcher reports it. The state and the
 * located file's status then decide which message appears and which actions work. While a preview
 * is in use, a different citation in the view model starts the same path again.
 */
#include "sourcepreview.h"

#include "desktoplauncher.h"
#include "obsidianlink.h"
#include "pdfpageimage.h"
#include "previewlines.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace {

bool isPdfPath(const QString &path)
{
    return path.toLower().endsWith(QStringLiteral(".pdf"));
}

// The cited row of a text, or the cited page of a PDF less one.
int citedIndex(const std::optional<Citation> &citation)
{
    if (!citation || !citation->line || *citation->line < 2)
        return 0;
    return int(std::min<qint64>(*citation->line - 1, std::numeric_limits<int>::max()));
}

}  // namespace

SourcePreview::SourcePreview(QObject *parent) : QAbstractListModel(parent)
{
    // A cancelled run also finishes but has no result to fetch, so empty contents stand in for it.
    connect(&m_watcher, &QFutureWatcher<Contents>::finished, this,
            [this] { take(m_watcher.future().resultCount() > 0 ? m_watcher.result() : Contents{}); });
}

CommandBarViewModel *SourcePreview::viewModel() const
{
    return m_viewModel;
}

void SourcePreview::setViewModel(CommandBarViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (m_viewModel)
        connect(m_viewModel, &CommandBarViewModel::previewCitationChanged, this, &SourcePreview::followCitation);
    Q_EMIT viewModelChanged();
}

KnowledgeStore *SourcePreview::knowledgeStore() const
{
    return m_knowledgeStore;
}

void SourcePreview::setKnowledgeStore(KnowledgeStore *store)
{
    if (m_knowledgeStore == store)
        return;
    m_knowledgeStore = store;
    Q_EMIT knowledgeStoreChanged();
}

QString SourcePreview::title() const
{
    if (!m_citation)
        return {};
    QString title = QFileInfo(m_citation->path).fileName();
    if (m_citation->line)
        title += (isPdf() ? tr(", page %1") : QStringLiteral(":%1")).arg(*m_citation->line);
    return title;
}

QString SourcePreview::citedPath() const
{
    return m_citation ? m_citation->path : QString();
}

bool SourcePreview::isPdf() const
{
    return m_citation && isPdfPath(m_citation->path);
}

QString SourcePreview::message() const
{
    switch (m_state) {
    case State::Missing:
        return tr("This file is no longer there.");
    case State::Refused:
        return tr("This path leads outside your notes, so Velnora does not open it.");
    case State::Loading:
    case State::Lines:
    case State::Pdf:
        break;
    }
    return {};
}

int SourcePreview::highlightedRow() const
{
    // Without a cited line no row is marked, although scrollRow() still gives row 0 when there is
    // text.
    if (!m_citation || !m_citation->line)
        return -1;
    return scrollRow();
}

int SourcePreview::scrollRow() const
{
    const int row = citedIndex(m_citation);
    return row < m_lines.size() ? row : -1;
}

bool SourcePreview::canOpen() const
{
    return m_file.status == CitedFile::Status::Found;
}

bool SourcePreview::canShowInFolder() const
{
    // Wider than canOpen(): a missing file cannot be opened, but the request to show its folder is
    // still allowed.
    return m_file.status == CitedFile::Status::Found || m_file.status == CitedFile::Status::Missing;
}

int SourcePreview::pageIndex() const
{
    // Page 9 of a five-page PDF gives 4, the last page. The inner max keeps the upper bound at 0
    // while the page count is 0, since clamp needs its bounds in order.
    return std::clamp(citedIndex(m_citation), 0, std::max(0, m_pageCount - 1));
}

// Runs on a worker thread, so it works from its arguments and returns a value instead of touching
// the model's members.
SourcePreview::Contents SourcePreview::read(const Citation &citation, const QList<KnowledgeBase> &bases,
                                            const SearchIndex &index, const QList<SearchIndex::Source> &sources)
{
    Contents contents;
    contents.file = CitedFile::locate(citation, bases, index, sources);
    // Nothing is read unless the file was located, so the other statuses return with no lines,
    // pages or link.
    if (contents.file.status != CitedFile::Status::Found)
        return contents;
    if (isPdfPath(citation.path))
        contents.pageCount = PdfPageImage::pageCount(contents.file.path).value_or(0);
    else
        contents.lines = PreviewLines::read(contents.file.path);
    // The link is kept only when the desktop has a handler for the scheme, as it would lead
    // nowhere otherwise.
    if (const std::optional<QUrl> link = ObsidianLink::forFile(contents.file.path);
        link && DesktopLauncher::instance().handlesScheme(QStringLiteral("obsidian")))
        contents.obsidianLink = link;
    return contents;
}

void SourcePreview::load()
{
    // m_started makes repeated calls harmless; followCitation() clears it to allow another read.
    if (m_started || !m_viewModel || !m_knowledgeStore)
        return;
    m_started = true;
    m_citation = m_viewModel->previewCitation();
    m_state = State::Loading;
    if (!m_citation) {
        take({});
        return;
    }
    const KnowledgeStore &store = *m_knowledgeStore;
    // run() copies its arguments, and std::cref makes the search index the exception. The store
    // that owns it therefore has to outlive the read.
    m_watcher.setFuture(QtConcurrent::run(&SourcePreview::read, *m_citation, store.bases(),
                                          std::cref(store.searchIndex()), store.searchSources()));
    // Announces the Loading state and the new citation; take() emits the signal again when the
    // contents are in.
    Q_EMIT loaded();
}

void SourcePreview::followCitation()
{
    // Another pill clicked while this preview still fades out reads that file instead.
    const std::optional<Citation> citation = m_viewModel->previewCitation();
    // A cleared citation is ignored, so the text stays in place after close(). The watcher follows
    // one future at a time, so starting a new read also drops interest in the earlier one.
    if (m_started && citation && citation != m_citation) {
        m_started = false;
        load();
    }
}

void SourcePreview::take(const Contents &contents)
{
    beginResetModel();
    m_file = contents.file;
    m_lines = contents.lines;
    m_pageCount = contents.pageCount;
    m_obsidianLink = contents.obsidianLink;
    switch (m_file.status) {
    case CitedFile::Status::Found:
        // isPdf() looks at the citation that load() stored, so m_citation must be set before the
        // contents arrive.
        m_state = isPdf() ? State::Pdf : State::Lines;
        break;
    case CitedFile::Status::Outside:
        m_state = State::Refused;
        break;
    case CitedFile::Status::Missing:
    // A citation that could not be resolved shows the same message as a deleted file, but
    // canShowInFolder() still tells the two apart.
    case CitedFile::Status::Unknown:
        m_state = State::Missing;
        break;
    }
    endResetModel();
    Q_EMIT loaded();
}

void SourcePreview::openInObsidian() const
{
    if (m_obsidianLink)
        DesktopLauncher::instance().openUrl(*m_obsidianLink);
}

void SourcePreview::openFile() const
{
    if (canOpen())
        DesktopLauncher::instance().openUrl(DesktopLauncher::openTarget(m_file.path));
}

void SourcePreview::showInFolder() const
{
    if (canShowInFolder())
        DesktopLauncher::instance().showInFolder(m_file.path);
}

void SourcePreview::close()
{
    // Only clears the citation in the view model; the rows held here are left as they are.
    if (m_viewModel)
        m_viewModel->setPreviewCitation(std::nullopt);
}

int SourcePreview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant SourcePreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    switch (role) {
    case TextRole:
    case Qt::DisplayRole:
        return m_lines.at(index.row());
    case NumberRole:
        return index.row() + 1;
    case HighlightedRole:
        // highlightedRow() is -1 when nothing is marked, which no valid row equals.
        return index.row() == highlightedRow();
    }
    return {};
}

QHash<int, QByteArray> SourcePreview::roleNames() const
{
    return {{TextRole, "text"}, {NumberRole, "number"}, {HighlightedRole, "highlighted"}};
}
