/*
 * Holds the list of tool specs in memory and mirrors it to a file. The constructor fills the list
 * without emitting a signal, and from then on the readers work on the list alone. Each change
 * edits the list, emits specsChanged and only then calls save, so slots connected directly have
 * run before the write is requested. A lookup of one entry is a linear scan in list order.
 */
#include "customtoolstore.h"

#include "apppaths.h"
#include "jsonwriter.h"

#include <algorithm>

CustomToolStore::CustomToolStore(QObject *parent) : QObject(parent)
{
    if (auto stored = JsonWriter::readStoredFile(AppPaths::customToolsFile(), &CustomToolSpec::listFromBytes))
        m_specs = std::move(*stored);
}

QList<AIToolDefinition> CustomToolStore::toolDefinitions() const
{
    QList<AIToolDefinition> definitions;
    for (const CustomToolSpec &spec : m_specs) {
        if (spec.enabled)
            definitions.append(spec.toolDefinition());
    }
    return definitions;
}

std::optional<CustomToolSpec> CustomToolStore::spec(const QString &name) const
{
    const auto found
        = std::find_if(m_specs.cbegin(), m_specs.cend(), [&](const CustomToolSpec &spec) { return spec.name == name; });
    if (found == m_specs.cend())
        return std::nullopt;
    return *found;
}

void CustomToolStore::upsert(const CustomToolSpec &spec)
{
    const auto same = std::find_if(m_specs.begin(), m_specs.end(),
                                   [&](const CustomToolSpec &stored) { return stored.id == spec.id; });
    if (same != m_specs.end())
        *same = spec;
    else
        m_specs.append(spec);
    Q_EMIT specsChanged();
    save();
}

void CustomToolStore::remove(const QUuid &id)
{
    if (m_specs.removeIf([&](const CustomToolSpec &spec) { return spec.id == id; }) > 0)
        Q_EMIT specsChanged();
    save();
}

void CustomToolStore::setEnabled(bool enabled, const QUuid &id)
{
    const auto found
        = std::find_if(m_specs.begin(), m_specs.end(), [&](const CustomToolSpec &spec) { return spec.id == id; });
    if (found == m_specs.end())
        return;
    // The old value is not compared, so setting the state an entry already has still signals and
    // saves.
    found->enabled = enabled;
    Q_EMIT specsChanged();
    save();
}

QSet<QString> CustomToolStore::names(const std::optional<QUuid> &excluding) const
{
    QSet<QString> names;
    for (const CustomToolSpec &spec : m_specs) {
        // Passing an entry's own id lets its name be checked against the others without clashing
        // with itself.
        if (!excluding || spec.id != *excluding)
            names.insert(spec.name);
    }
    return names;
}

void CustomToolStore::save()
{
    writeJSONAsync(m_specs, AppPaths::customToolsFile());
}
