#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The arguments of a wiki run's tool call. A key counts only when its value has the type asked
// for: "line" as a JSON string is no line.
class WikiToolInput {
public:
    // None when the text is not one JSON object.
    static std::optional<WikiToolInput> parse(const QString &inputJSON);

    std::optional<QString> text(const QString &key) const;
    // A JSON number with an integral value.
    std::optional<qint64> integer(const QString &key) const;

private:
    explicit WikiToolInput(QJsonObject object) : m_object(std::move(object)) {}
    QJsonObject m_object;
};
