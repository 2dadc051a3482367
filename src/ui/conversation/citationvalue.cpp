/*
 * Chooses the pill's hover text by two tests in order: a missing source id wins over the verified
 * flag, so the path is named only for files in the notes.
 */
#include "citationvalue.h"

#include <QCoreApplication>

QString CitationValue::toolTip() const
{
    if (!inNotes())
        return QCoreApplication::translate("CitationValue", "This file is not in your notes.");
    if (citation.verified)
        return QCoreApplication::translate("CitationValue", "Open %1").arg(citation.path);
    return QCoreApplication::translate("CitationValue",
                                       "Velnora did not see this place in your notes while answering. Open %1")
        .arg(citation.path);
}
