/*
 * Turns search hits into finished display rows and serves them to a QML list. setResults() does
 * the formatting and sorting in a local list and swaps it in within one model reset, so data()
 * merely hands out stored values.
 */
#include "hubresultsmodel.h"

#include "localmodelformat.h"
#include "modelfit.h"
#include "modelhubsearch.h"

#include <algorithm>

HubResultsModel::HubResultsModel(QObject *parent) : QAbstractListModel(parent) {}

void HubResultsModel::setResults(const QList<HFModel> &hits, qint64 installedGB)
{
    QList<Row> rows;
    rows.reserve(hits.size());
    for (const HFModel &hit : hits) {
        Row row;
        row.id = hit.id;
        row.pullTag = ModelHubSearch::pullTag(hit.id);
        // A hit that comes without a download or like count shows 0.
        row.counts = QStringLiteral("\u2193 ") + LocalModelFormat::count(hit.downloads.value_or(0))
            + QStringLiteral(" \u00b7 \u2665 ") + QString::number(hit.likes.value_or(0));
        const ModelFit::Group group = ModelFit::group(hit.id, installedGB);
        // The cast relies on ModelFit::Group and Fit numbering their cases alike. The sort below
        // uses the same numbers: Fits is 0, Unsized 1 and TooBig 2.
        row.fit = Fit(int(group));
        // The parameter count is worked out from the id alone; without one, size and need stay
        // empty.
        if (const std::optional<double> billions = ModelFit::parameterBillions(hit.id)) {
            row.size = QString::asprintf("\u00b7 ~%.1f GB", ModelFit::downloadGB(*billions));
            if (group == ModelFit::Group::TooBig)
                row.need = QStringLiteral("needs ~%1GB").arg(ModelFit::shownNeedGB(ModelFit::memoryNeedGB(*billions)));
        }
        rows.append(row);
    }
    // Stable, so the hits of one group keep the order they came in: A too big, B fitting, C too
    // big becomes B, A, C.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return int(a.fit) < int(b.fit); });
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QStringList HubResultsModel::ids() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out.append(row.id);
    return out;
}

int HubResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HubResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case PullTagRole:
        return row.pullTag;
    case CountsRole:
        return row.counts;
    case SizeRole:
        return row.size;
    case NeedRole:
        return row.need;
    case FitRole:
        return QVariant::fromValue(row.fit);
    default:
        return {};
    }
}

QHash<int, QByteArray> HubResultsModel::roleNames() const
{
    return {{IdRole, "modelId"},    {PullTagRole, "pullTag"}, {CountsRole, "countsText"},
            {SizeRole, "sizeText"}, {NeedRole, "needText"},   {FitRole, "fit"}};
}
