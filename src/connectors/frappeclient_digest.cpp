// The Frappe client's DocType digest: what the site lets the key pair read, for the system prompt.

#include "frappeclient.h"

#include "httpexchange.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

// Builds a short Markdown list of the DocTypes the key pair can read. fetchSchemaDigest() asks the
// site once for names and modules, groups the rows by module, sorts the groups with comesBefore()
// and writes a line for each with moduleLine(). The names also go into a set, which decides the
// hints added at the end. A failed exchange or a reply of another shape gives none instead of an
// error text.
constexpr qsizetype kNamesPerModule = 12;

const QStringList &preferredModules()
{
    // The order of this list is the order in the digest, because comesBefore() uses the index as
    // the rank.
    static const QStringList modules{
        QStringLiteral("Selling"),  QStringLiteral("Buying"),  QStringLiteral("Accounts"),
        QStringLiteral("Stock"),    QStringLiteral("Support"), QStringLiteral("HR"),
        QStringLiteral("Projects"), QStringLiteral("CRM"),     QStringLiteral("Manufacturing")};
    return modules;
}

struct Hint {
    QLatin1String doctype;
    QLatin1String text;
};

// A hint appears only when its DocType is among the names received, in the order written here. A
// site with both gets both.
constexpr Hint kHints[] = {
    {QLatin1String("Issue"), QLatin1String("For support tickets / help-desk queries, use the `Issue` DocType.")},
    {QLatin1String("HD Ticket"), QLatin1String("For tickets, use the `HD Ticket` DocType (Helpdesk app).")},
};

struct Module {
    QString name;
    QStringList doctypes;
};

// Preferred modules in their order, then the others by code point.
bool comesBefore(const Module &a, const Module &b)
{
    const qsizetype rankA = preferredModules().indexOf(a.name);
    const qsizetype rankB = preferredModules().indexOf(b.name);
    // A module off the list has index -1, so plain comparison of the ranks would put it first.
    // Selling (0) comes before Stock (3), and Stock before an unlisted "Assets" (-1).
    if (rankA >= 0 || rankB >= 0)
        return rankB < 0 || (rankA >= 0 && rankA < rankB);
    return a.name.toUtf8() < b.name.toUtf8();  // UTF-8 sorts as the code points do
}

QString moduleLine(const Module &module)
{
    QString line = QStringLiteral("- **") + module.name + QStringLiteral("**: ")
        + QStringList(module.doctypes.mid(0, kNamesPerModule)).join(QStringLiteral(", "));
    // The ellipsis tells the model that the list goes on: 15 DocTypes show as 12 names and the
    // mark, exactly 12 show without it.
    if (module.doctypes.size() > kNamesPerModule)
        line += QStringLiteral(", \u2026");
    return line;
}

}  // namespace

QCoro::Task<std::optional<QString>> FrappeClient::fetchSchemaDigest() const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return std::nullopt;
    const QUrl url = self.endpoint(
        QStringLiteral("/api/resource/DocType"),
        {{QStringLiteral("fields"), QStringLiteral("[\"name\",\"module\"]")},
         {QStringLiteral("filters"), QStringLiteral("[[\"istable\",\"=\",0],[\"custom\",\"in\",[0,1]]]")},
         {QStringLiteral("limit_page_length"), QStringLiteral("200")}});
    if (!url.isValid())
        co_return std::nullopt;

    const HttpOutcome outcome = co_await self.send(self.request(url), "GET", {}, self.limits.quick);
    // A truncated reply counts as a failure even with a success status, since its JSON is
    // incomplete.
    if (!outcome.isSuccess() || outcome.truncated)
        co_return std::nullopt;
    const QJsonValue data = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("data"));
    if (!data.isArray())
        co_return std::nullopt;

    QList<Module> modules;
    QSet<QString> doctypes;
    for (const QJsonValue &row : data.toArray()) {
        // A row that is no object means the reply is not a record list, so the whole digest is
        // dropped. A row that merely lacks a text name is skipped.
        if (!row.isObject())
            co_return std::nullopt;
        const QJsonValue name = row.toObject().value(QLatin1String("name"));
        if (!name.isString())
            continue;
        const QJsonValue module = row.toObject().value(QLatin1String("module"));
        const QString moduleName = module.isString() ? module.toString() : QStringLiteral("Other");
        auto it = std::find_if(modules.begin(), modules.end(), [&](const Module &m) { return m.name == moduleName; });
        // insert() returns the position of the new group. The iterator must be taken from it,
        // since growing the list can invalidate older ones.
        if (it == modules.end())
            it = modules.insert(modules.end(), Module{moduleName, {}});
        it->doctypes.append(name.toString());
        doctypes.insert(name.toString());
    }
    // Sorted only after grouping, as the groups stand in order of first appearance until then.
    // Names inside a group keep the order of the reply.
    std::stable_sort(modules.begin(), modules.end(), comesBefore);

    QStringList lines;
    for (const Module &module : modules)
        lines.append(moduleLine(module));
    QString digest = QStringLiteral("DocTypes the user can read, grouped by module:\n") + lines.join(u'\n');
    QStringList hints;
    for (const Hint &hint : kHints) {
        if (doctypes.contains(hint.doctype))
            hints.append(QStringLiteral("- ") + hint.text);
    }
    if (!hints.isEmpty())
        digest += QStringLiteral("\n\nHints:\n") + hints.join(u'\n');
    co_return digest;
}
