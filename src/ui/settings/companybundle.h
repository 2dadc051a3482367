#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the company setup exports for a team's agents: the company skill with the company's names,
// its tone and the questions each agent answers when starting. Written as JSON whose keys are the
// field names, pretty-printed with the keys sorted. The application never reads one back; the
// decoder serves those that do, and needs every key.
struct CompanyBundle {
    int version = 1;
    QString company;
    QString product;
    QString skill;
    QString tone;  // the tone's display name
    QStringList agentOnboardingQuestions = onboardingQuestions();

    static constexpr int currentVersion = 1;
    // The three fixed questions, in order.
    static QStringList onboardingQuestions();
    // "<company>-Support.velnora", "Company" for an empty name. The name cannot choose another
    // folder: path separators and control characters become "-".
    static QString proposedFileName(const QString &companyName);

    QByteArray encode() const;
    static std::optional<CompanyBundle> decode(const QByteArray &bytes);

    friend bool operator==(const CompanyBundle &, const CompanyBundle &) = default;
};
