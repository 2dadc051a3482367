#pragma once

#include "knowledgebase.h"
#include "knowledgestore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration>

// The knowledge bases of a store as the Knowledge page lists them, in the store's order (never
// sorted: the active base keeps its place). Whether a base has a wiki is asked of the disk each
// time a row is read, and rows are read again whenever a wiki build moves on, so a wiki that was
// just written shows without further action. Roles: baseId, name, sourcePath, fileCount,
// filesText, isActive, hasWiki.
class KnowledgeBaseListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Knowledge page's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        BaseIdRole = Qt::UserRole + 1,
        NameRole,
        SourcePathRole,
        FileCountRole,
        FilesTextRole,
        IsActiveRole,
        HasWikiRole
    };

    // `store` must outlive the model.
    explicit KnowledgeBaseListModel(KnowledgeStore &store, QObject *parent = nullptr);

    int count() const
    {
        return int(m_rows.size());
    }
    // The base with this id as the rows hold it; none when it is not listed.
    std::optional<KnowledgeBase> base(const QString &baseId) const;
    // Whether the base with this id has a wiki index on disk.
    bool hasWiki(const QUuid &baseId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void takeBases();
    void refreshRole(int role);

    KnowledgeStore &m_store;
    QList<KnowledgeBase> m_rows;
};
