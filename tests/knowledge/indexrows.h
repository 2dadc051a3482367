#pragma once

#include <QString>
#include <QStringList>

// The index's database as another connection sees it, for checks and for faults set up from
// outside (triggers, other schemas).
namespace IndexRows {
// Each row's columns joined by "|", in the statement's order.
QStringList query(const QString &database, const QString &sql);
void exec(const QString &database, const QString &sql);
}  // namespace IndexRows
