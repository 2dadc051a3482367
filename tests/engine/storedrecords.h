#pragma once

#include "storedmessage.h"

#include <QList>
#include <QPair>
#include <QString>

// Chat records in the form the answer loop writes them.
namespace StoredRecords {
StoredMessage question(const QString &text);
// One record with the calls (id, name, argument text); the text written before them.
StoredMessage toolCalls(const QList<std::tuple<QString, QString, QString>> &calls, const QString &text = {});
// "[name]" with one result.
StoredMessage toolResult(const QString &name, const QString &callId, const QString &output);
StoredMessage answer(const QString &text);
}  // namespace StoredRecords
