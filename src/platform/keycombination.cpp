/*
 * Converts a key combination between Qt's modifier flags, the JSON text it is stored as, and a
 * label for display. fromJson() reads both numbers through integerField(), so a missing or
 * malformed value ends as nullopt before anything is narrowed to quint32. Writing and reading both
 * cut the modifiers to modifierMask, so stray bits are neither stored nor taken in.
 */
#include "keycombination.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {
constexpr auto keyCodeField = "carbonKeyCode";
constexpr auto modifiersField = "carbonModifiers";

std::optional<qint64> integerField(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles, so 65.5 or a magnitude beyond the quint32 range is turned
    // away here and the cast below is exact. Negative numbers pass; the caller has to rule them
    // out.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 4294967295.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}
}  // namespace

quint32 KeyCombination::modifiersOf(Qt::KeyboardModifiers held)
{
    quint32 mask = 0;
    if (held & Qt::ControlModifier)
        mask |= Control;
    if (held & Qt::AltModifier)
        mask |= Alt;
    if (held & Qt::ShiftModifier)
        mask |= Shift;
    if (held & Qt::MetaModifier)
        mask |= Meta;
    return mask;
}

QByteArray KeyCombination::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String(keyCodeField), static_cast<qint64>(keyCode));
    object.insert(QLatin1String(modifiersField), static_cast<qint64>(modifiers & modifierMask));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeyCombination> KeyCombination::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto keyCode = integerField(document.object(), keyCodeField);
    const auto modifiers = integerField(document.object(), modifiersField);
    // The sign test must come before the casts: -1 would wrap to 4294967295 and, once masked, read
    // as all four modifiers held.
    if (!keyCode || !modifiers || *keyCode < 8 || *keyCode > 255 || *modifiers < 0)
        return std::nullopt;
    return KeyCombination{static_cast<quint32>(*keyCode), static_cast<quint32>(*modifiers) & modifierMask};
}

QString KeyCombination::modifierText() const
{
    QString text;
    if (modifiers & Control)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Alt)
        text += QStringLiteral("Alt+");
    if (modifiers & Shift)
        text += QStringLiteral("Shift+");
    if (modifiers & Meta)
        text += QStringLiteral("Meta+");
    return text;
}
