/*
 * Converts the exported company bundle to JSON and back and proposes a file name for it. Encoding
 * and decoding share one set of key names. Decoding checks the whole shape before it fills a
 * bundle and gives nothing at the first mismatch, so a caller never gets a half-filled one.
 */
#include "companybundle.h"

#include "jsoncoding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// These strings are the file format: changing one makes files written earlier fail in decode.
const QString versionKey = QStringLiteral("version");
const QString companyKey = QStringLiteral("company");
const QString productKey = QStringLiteral("product");
const QString skillKey = QStringLiteral("skill");
const QString toneKey = QStringLiteral("tone");
const QString questionsKey = QStringLiteral("agentOnboardingQuestions");
}  // namespace

QStringList CompanyBundle::onboardingQuestions()
{
    return {QStringLiteral("What's your name?"),
            QStringLiteral("Which area do you handle? (e.g. billing, technical, onboarding)"),
            QStringLiteral("Is there anything specific you want the AI to always keep in mind when helping you?")};
}

QString CompanyBundle::proposedFileName(const QString &companyName)
{
    QString name = companyName.isEmpty() ? QStringLiteral("Company") : companyName;
    // Replaced one for one, so the length stays: "A/B" becomes "A-B-Support.velnora".
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    return name + QStringLiteral("-Support.velnora");
}

QByteArray CompanyBundle::encode() const
{
    return JsonCoding::encode(QJsonObject{
        {versionKey, version},
        {companyKey, company},
        {productKey, product},
        {skillKey, skill},
        {toneKey, tone},
        {questionsKey, QJsonArray::fromStringList(agentOnboardingQuestions)},
    });
}

std::optional<CompanyBundle> CompanyBundle::decode(const QByteArray &bytes)
{
    const std::optional<QJsonValue> value = JsonCoding::decode(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject object = value->toObject();
    // All six keys must be present; additional ones are ignored.
    for (const QString &key : {versionKey, companyKey, productKey, skillKey, toneKey, questionsKey}) {
        if (!object.contains(key))
            return std::nullopt;
    }
    const QJsonValue version = object.value(versionKey);
    // toInt() gives 0 for a number that is fractional or outside int, so 1.5 is compared with 0
    // and rejected, while 1.0 passes as 1. Any whole number in range is accepted, not just
    // currentVersion.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()))
        return std::nullopt;
    for (const QString &key : {companyKey, productKey, skillKey, toneKey}) {
        if (!object.value(key).isString())
            return std::nullopt;
    }
    if (!object.value(questionsKey).isArray())
        return std::nullopt;
    CompanyBundle bundle;
    bundle.version = version.toInt();
    bundle.company = object.value(companyKey).toString();
    bundle.product = object.value(productKey).toString();
    bundle.skill = object.value(skillKey).toString();
    bundle.tone = object.value(toneKey).toString();
    // A new bundle starts with the three fixed questions; without this the decoded ones would be
    // added after them.
    bundle.agentOnboardingQuestions.clear();
    for (const QJsonValue &question : object.value(questionsKey).toArray()) {
        // One entry that is not a string rejects the whole bundle rather than being skipped.
        if (!question.isString())
            return std::nullopt;
        bundle.agentOnboardingQuestions.append(question.toString());
    }
    return bundle;
}
