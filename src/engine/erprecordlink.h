#pragma once

#include <QString>
#include <optional>

// A record of the user's Frappe / ERPNext site that a question points at.
struct ErpRecordLink {
    QString doctype;
    QString name;

    friend bool operator==(const ErpRecordLink &, const ErpRecordLink &) = default;

    // The first desk link ("…/app/<slug>/<name>") in the question that points at the site of
    // `baseURL`; none without such a link or without a host in the base URL.
    static std::optional<ErpRecordLink> parseERPLinks(const QString &question, const QString &baseURL);
    // The first ticket or issue id in the question (only its first 16,384 characters are read):
    // "HD-…" names an HD Ticket, the other forms an Issue.
    static std::optional<ErpRecordLink> findRecordId(const QString &question);
    // The DocType a desk link's slug stands for: a known one, else the slug's words capitalised.
    static QString doctypeForSlug(const QString &slug);
};
