#pragma once

#include "aitooldefinition.h"
#include "customtoolspec.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

// The user's own HTTP tools, in the user's order, kept in "custom_tools.json". One store per
// process, on the GUI thread. Every change rewrites the whole file on the storage queue; the file
// is read only when the store is made. Names and ids are meant to be unique, which the editor's
// validation sees to; the store itself does not enforce it.
class CustomToolStore : public QObject {
    Q_OBJECT

public:
    // Loads the file. A file that does not read gives an empty list and is set aside before the
    // first write, so no tool in it is lost.
    explicit CustomToolStore(QObject *parent = nullptr);

    const QList<CustomToolSpec> &specs() const
    {
        return m_specs;
    }
    // The definitions of the enabled tools, in list order.
    QList<AIToolDefinition> toolDefinitions() const;
    // The first tool of exactly that name, enabled or not.
    std::optional<CustomToolSpec> spec(const QString &name) const;
    // Replaces the first tool with the same id in its place, or appends a new one; saves.
    void upsert(const CustomToolSpec &spec);
    // Removes every tool with that id and saves, also when none matched.
    void remove(const QUuid &id);
    // Switches the first tool with that id; nothing changes or is written when there is none.
    void setEnabled(bool enabled, const QUuid &id);
    // The names of all tools but those with the given id.
    QSet<QString> names(const std::optional<QUuid> &excluding = std::nullopt) const;

Q_SIGNALS:
    void specsChanged();

private:
    void save();

    QList<CustomToolSpec> m_specs;
};
