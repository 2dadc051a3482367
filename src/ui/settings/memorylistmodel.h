#pragma once

#include "memory.h"
#include "memorystore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

// The memories of `memoryStore` as the Memory page lists them, in the store's order (newest first),
// and the page's edits, which go through the store. Rows follow the store one by one: a memory
// added, changed or removed elsewhere (the chat's memory tool, say) leaves the other rows, and a
// row being edited, in place. Roles: memoryId, content, category (an index into categoryNames),
// categoryName.
class MemoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MemoryStore *memoryStore READ memoryStore WRITE setMemoryStore NOTIFY memoryStoreChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The picker's choices in the order of MemoryCategory, and the one a new memory starts with.
    Q_PROPERTY(QStringList categoryNames READ categoryNames CONSTANT)
    Q_PROPERTY(int defaultCategory READ defaultCategory CONSTANT)

public:
    enum Role { MemoryIdRole = Qt::UserRole + 1, ContentRole, CategoryRole, CategoryNameRole };

    explicit MemoryListModel(QObject *parent = nullptr);

    MemoryStore *memoryStore() const
    {
        return m_store;
    }
    void setMemoryStore(MemoryStore *store);
    int count() const
    {
        return int(m_rows.size());
    }
    static QStringList categoryNames();
    static int defaultCategory();

    // Whether the add form holds something to add: text left after trimming spaces and tabs.
    Q_INVOKABLE static bool canAdd(const QString &text);
    // Adds the text trimmed of spaces and tabs (line breaks stay) with the category at that index.
    // False, and nothing added, when no text is left; true otherwise, also when the store already
    // holds the text in another letter case and so adds nothing.
    Q_INVOKABLE bool add(const QString &text, int category);
    // The end of an edit in place: the draft, trimmed of white space and line breaks, replaces the
    // memory's text unless it is empty or the same. True when it did.
    Q_INVOKABLE bool commitEdit(const QString &memoryId, const QString &draft);
    Q_INVOKABLE void remove(const QString &memoryId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void memoryStoreChanged();
    void countChanged();

private:
    void follow();
    const Memory *find(const QUuid &id) const;

    QPointer<MemoryStore> m_store;
    QList<Memory> m_rows;
};
