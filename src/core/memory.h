#pragma once

#include "memorycategory.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A short fact about the user that the assistant keeps across conversations.
struct Memory {
    QUuid id;
    QString content;  // exactly as it was passed
    MemoryCategory category = MemoryCategory::Fact;
    QDateTime createdAt;
    QDateTime updatedAt;  // when added or when its text last changed
    qint64 accessCount = 0;  // carried along unchanged

    static std::optional<Memory> fromJson(const QJsonValue &value);
    // The whole file as one unit; nullopt when any memory does not read.
    static std::optional<QList<Memory>> listFromBytes(const QByteArray &bytes);
};

QJsonObject toJson(const Memory &memory);
QJsonArray toJson(const QList<Memory> &memories);
