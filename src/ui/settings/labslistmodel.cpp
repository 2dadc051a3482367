/*
 * Moves the change subscription from the old Labs object to the new, then refreshes the rows.
 */
#include "labslistmodel.h"

void LabsListModel::setLabs(Labs *labs)
{
    if (m_labs == labs)
        return;
    if (m_labs)
        disconnect(m_labs, nullptr, this, nullptr);
    m_labs = labs;
    if (m_labs)
        connect(m_labs, &Labs::enabledChanged, this, &LabsListModel::followLabs);
    followLabs();
    Q_EMIT labsChanged();
}
