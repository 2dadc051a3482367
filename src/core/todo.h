#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One entry of the to-do list. JSON: {"id": upper-case UUID text, "text": ..., "done": ...}.
struct Todo {
    QUuid id;
    QString text;
    bool done = false;

    QJsonObject toJson() const;
    // nullopt unless all three keys are there with the right types.
    static std::optional<Todo> fromJson(const QJsonValue &value);

    friend bool operator==(const Todo &, const Todo &) = default;
};

Q_DECLARE_METATYPE(Todo)
