#include "groundingtracker.h"

GroundingTracker::GroundingTracker(QList<SearchIndex::Source> sources) : sources(std::move(sources)) {}

void GroundingTracker::markSeen(const QString &, const QList<qint64> &, bool)
{
    // Only a file the index can look up can be placed, and it looks up none yet.
}

void GroundingTracker::record(const QString &tool, const QString &, const QString &)
{
    if (tool == QLatin1String("kb_search")) {
        lookedUp = true;
        searched = true;
    } else if (tool == QLatin1String("kb_read_file")) {
        lookedUp = true;
    }
}

Grounding GroundingTracker::verify(const QString &, const QString &) const
{
    // Nothing seen, so nothing to cite or to check.
    return {};
}
