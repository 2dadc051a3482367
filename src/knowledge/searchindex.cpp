#include "searchindex.h"

SearchIndex &SearchIndex::shared()
{
    static SearchIndex index;
    return index;
}

QStringList SearchIndex::rareTerms(const QString &, const QList<Source> &, int) const
{
    return {};  // no indexed documents, so no term is found in any
}
