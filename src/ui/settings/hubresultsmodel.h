#pragma once

#include "hfmodel.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

// The hits of a model hub search as rows, those that fit this machine first, then those of no
// known size, then those too big; the hub's order within each group.
class HubResultsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a hub search")

public:
    enum class Fit { Fits, Unsized, TooBig };
    Q_ENUM(Fit)
    enum Role { IdRole = Qt::UserRole + 1, PullTagRole, CountsRole, SizeRole, NeedRole, FitRole };

    explicit HubResultsModel(QObject *parent = nullptr);

    void setResults(const QList<HFModel> &hits, qint64 installedGB);
    bool isEmpty() const
    {
        return m_rows.isEmpty();
    }
    // The ids in the order shown.
    QStringList ids() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString id;
        QString pullTag;
        QString counts;  // "↓ 12k · ♥ 7"
        QString size;  // "· ~4.2 GB", or empty when the count is unknown
        QString need;  // "needs ~22GB" for a model too big, else empty
        Fit fit = Fit::Unsized;
    };
    QList<Row> m_rows;
};
