/*
 * Builds GraphQL requests for Linear, posts them to the single /graphql endpoint and turns the
 * replies into text. The three reads for the model check the key, build a Request with
 * issueSearch, issue or projects, and hand it to post, which sends it, words the failures and
 * passes the body to formatResponse. testConnection and fetchSchemaDigest bypass post: they call
 * send themselves with the quick time limit and parse the reply on their own. send does not check
 * the URL, so its callers do that first.
 */
#include "linearconnector.h"

#include "connectorhttp.h"
#include "connectorreply.h"
#include "settingsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Applies to the pretty JSON alone; the title and the empty line come on top of it.
constexpr qsizetype kFormattedKeep = 12000;

// Has to stay above kReadWording, which copies it: constants in one source file are initialised
// from top to bottom.
const QString kService = QStringLiteral("Linear");

const ConnectorReply::ReadWording kReadWording{
    QStringLiteral("Error querying Linear: "),
    QStringLiteral("Error: no HTTP response"),
    {401, 403},
    [](int) {
        // 401 and 403 get the same words here, so the status is ignored; the wording for the
        // settings' test prints it instead.
        return QStringLiteral("Error: Linear rejected the API key. Re-check Settings \u2192 Tools \u2192 Linear.");
    },
    false,
    QStringLiteral("Error: Linear HTTP "),
    kService,
    QStringLiteral("Narrow the filter or limit."),
};

const ConnectorReply::TestWording kTestWording{
    {401, 403},
    [](int status) { return QStringLiteral("Key rejected (HTTP %1).").arg(status); },
    std::nullopt,
};

// Continues a query that queryHead opened: the last two braces close the "issues" field and the
// query itself, so this text is not valid GraphQL alone. kProjectFields is built the same way.
const QString kIssueFields = QStringLiteral(
    " {\n    nodes {\n      identifier\n      title\n      description\n      priority\n      state { name type }\n"
    "      assignee { name email }\n      project { name }\n      team { key name }\n      url\n      createdAt\n"
    "      updatedAt\n    }\n  }\n}");
const QString kIssueQuery = QStringLiteral(
    "query($id: String!) {\n  issue: issueByIdentifier(id: $id) {\n    identifier\n    title\n    description\n"
    "    priority\n    state { name type }\n    assignee { name email }\n    creator { name email }\n"
    "    project { name }\n    team { key name }\n    labels { nodes { name } }\n    url\n    createdAt\n"
    "    updatedAt\n    comments(first: 20) {\n      nodes { body user { name } createdAt }\n    }\n  }\n}");
const QString kProjectFields = QStringLiteral(
    " {\n    nodes {\n      id\n      name\n      state\n      progress\n      targetDate\n      startDate\n"
    "      lead { name }\n      teams { nodes { key name } }\n      url\n    }\n  }\n}");
const QString kViewerQuery = QStringLiteral("{ viewer { name email } }");
// Asks for two fields at once, so its reply is read by field name in fetchSchemaDigest and must
// not go through formatResponse, which looks at one field only.
const QString kWorkspaceQuery = QStringLiteral("query {\n  teams(first: 25)             { nodes { key name } }\n"
                                               "  workflowStates(first: 50)    { nodes { name type } }\n}");

// The trimmed value, none when absent or blank.
std::optional<QString> given(const std::optional<QString> &value)
{
    // An absent value becomes an empty string first, so absent and blank end the same way: "  bug
    // " gives "bug", "   " gives none.
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// "query", the declarations of the variables the conditions use, and the opening brace.
QString queryHead(const QStringList &variables)
{
    // GraphQL does not allow empty parentheses after "query", so a request without variables needs
    // its own form.
    if (variables.isEmpty())
        return QStringLiteral("query {\n");
    QStringList declarations;
    // "text" and "status" give "query($text: String!, $status: String!) {". The "!" forbids null,
    // so a name may be listed only when a value is sent for it.
    for (const QString &variable : variables)
        declarations.append(u'$' + variable + QStringLiteral(": String!"));
    return QStringLiteral("query(") + declarations.join(QStringLiteral(", ")) + QStringLiteral(") {\n");
}

std::optional<QString> textMember(const QJsonObject &object, QLatin1String key)
{
    // toString() alone would turn a null or a number into an empty string; the type test keeps
    // "not a text" apart from "an empty text".
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The objects of data.<field>.nodes; none where a level is missing or of another type.
QList<QJsonObject> nodes(const QJsonObject &data, QLatin1String field)
{
    // toObject() yields an empty object for a missing or mistyped value, so the chain needs no
    // checks in between.
    return ConnectorReply::objects(data.value(field).toObject().value(QLatin1String("nodes")))
        .value_or(QList<QJsonObject>());
}

}  // namespace

const QString LinearConnector::apiRootKey = QStringLiteral("linearAPIBaseURL");
const QString LinearConnector::publishedAPIRoot = QStringLiteral("https://api.linear.app");
const QString LinearConnector::webDomain = QStringLiteral("linear.app");

LinearConnector LinearConnector::fromSettings(const SettingsStore &settings)
{
    // Only the first member is given, so apiRoot must stay the first one declared in the struct;
    // limits and network keep their defaults.
    return LinearConnector{ConnectorHttp::apiRoot(settings.defaults(), apiRootKey, publishedAPIRoot)};
}

QString LinearConnector::notConfigured()
{
    return QStringLiteral("Error: Linear is not configured. Settings \u2192 Tools \u2192 Linear.");
}

LinearConnector::Request LinearConnector::issueSearch(const std::optional<QString> &query,
                                                      const std::optional<QString> &status,
                                                      const std::optional<QString> &project, qint64 limit)
{
    QStringList variables;
    QStringList filters;
    QJsonObject values;
    // Declaration, condition and value are added together because GraphQL rejects a variable that
    // is used but not declared, or declared but not used. The filter texts must therefore name
    // exactly the variable passed beside them.
    const auto add = [&](const std::optional<QString> &value, const QString &variable, const QString &filter) {
        if (const std::optional<QString> text = given(value)) {
            variables.append(variable);
            filters.append(filter);
            values.insert(variable, *text);
        }
    };
    // One variable serves both alternatives: a match in the title or in the description is enough,
    // while the conditions for status and project must hold as well.
    add(query, QStringLiteral("text"),
        QStringLiteral("  or: [\n    { title: { containsIgnoreCase: $text } },\n"
                       "    { description: { containsIgnoreCase: $text } }\n  ]"));
    add(status, QStringLiteral("status"), QStringLiteral("state: { name: { eqIgnoreCase: $status } }"));
    add(project, QStringLiteral("project"), QStringLiteral("project: { name: { containsIgnoreCase: $project } }"));
    // The limit is written into the query text as a number, after clamping: 0 becomes 1 and 200
    // becomes 50.
    const QString first = QString::number(std::clamp<qint64>(limit, 1, 50));
    // With only status given as "Done" and a limit of 200, the call reads issues(filter: { state:
    // { name: { eqIgnoreCase: $status } } }, first: 50). Without conditions the filter argument is
    // left out altogether.
    const QString arguments = filters.isEmpty() ? QStringLiteral("(first: ") + first + u')'
                                                : QStringLiteral("(filter: { ") + filters.join(QStringLiteral(", "))
            + QStringLiteral(" }, first: ") + first + u')';
    return {queryHead(variables) + QStringLiteral("  issues") + arguments + kIssueFields, values};
}

LinearConnector::Request LinearConnector::issue(const QString &identifier)
{
    // Takes the identifier as it is; getIssue runs it through normalizeIdentifier beforehand.
    return {kIssueQuery, QJsonObject{{QStringLiteral("id"), identifier}}};
}

LinearConnector::Request LinearConnector::projects(const std::optional<QString> &team)
{
    const std::optional<QString> key = given(team);
    if (!key)
        return {queryHead({}) + QStringLiteral("  projects(first: 50)") + kProjectFields, {}};
    // A project can belong to several teams, hence "some". The comparison is an exact one on the
    // team's key, such as "ENG", so a team's full name finds nothing.
    return {queryHead({QStringLiteral("team")})
                + QStringLiteral("  projects(filter: { accessibleTeams: { some: { key: { eq: $team } } } }, first: 50)")
                + kProjectFields,
            QJsonObject{{QStringLiteral("team"), *key}}};
}

// Not a coroutine itself: it reads the members before returning the task of ConnectorHttp::send,
// so unlike its callers it needs no copy of the object.
QCoro::Task<HttpOutcome> LinearConnector::send(Request request, QString apiKey, std::chrono::milliseconds limit,
                                               bool agent) const
{
    const QUrl url = ConnectorHttp::endpoint(apiRoot, QStringLiteral("/graphql"));
    QNetworkRequest http = ConnectorHttp::request(url);
    http.setRawHeader("Content-Type", "application/json");
    if (agent)
        http.setRawHeader("User-Agent", "Velnora/1.0");
    QJsonObject body{{QStringLiteral("query"), request.query}};
    // Requests without variables, such as the viewer query or an unfiltered project list, carry
    // the query alone.
    if (!request.variables.isEmpty())
        body.insert(QStringLiteral("variables"), request.variables);
    // The empty second field means no prefix: Linear expects a personal API key bare in the
    // header, where the Notion connector passes "Bearer ".
    const ConnectorCredential credential{"Authorization", QString(), apiKey, QStringLiteral("Linear API key")};
    return ConnectorHttp::send(network, std::move(http), credential, "POST",
                               QJsonDocument(body).toJson(QJsonDocument::Compact), limit, kService);
}

QCoro::Task<QString> LinearConnector::searchIssues(std::optional<QString> query, std::optional<QString> status,
                                                   std::optional<QString> project, qint64 limit, QString apiKey) const
{
    // The copy lives in the coroutine's frame. The connector may be a temporary that is gone by
    // the time the reply arrives, so after a co_await only self may be used, not the object's own
    // members.
    const LinearConnector self = *this;
    if (apiKey.isEmpty())
        co_return notConfigured();
    co_return co_await self.post(issueSearch(query, status, project, limit), QStringLiteral("Linear issues:"), apiKey);
}

QCoro::Task<QString> LinearConnector::getIssue(QString identifier, QString apiKey) const
{
    const LinearConnector self = *this;
    if (apiKey.isEmpty())
        co_return notConfigured();
    // The title shows the normalized identifier too, so a pasted link is answered under "Linear
    // issue ENG-123:".
    const QString normalized = normalizeIdentifier(identifier);
    co_return co_await self.post(issue(normalized), QStringLiteral("Linear issue ") + normalized + u':', apiKey);
}

QCoro::Task<QString> LinearConnector::listProjects(std::optional<QString> team, QString apiKey) const
{
    const LinearConnector self = *this;
    if (apiKey.isEmpty())
        co_return notConfigured();
    co_return co_await self.post(projects(team), QStringLiteral("Linear projects:"), apiKey);
}

QCoro::Task<QString> LinearConnector::post(Request request, QString title, QString apiKey) const
{
    const LinearConnector self = *this;
    // send builds the same URL without testing it, so a bad API root has to be caught here, before
    // a request goes out.
    if (!ConnectorHttp::endpoint(self.apiRoot, QStringLiteral("/graphql")).isValid())
        co_return QStringLiteral("Error: invalid URL");
    const HttpOutcome outcome = co_await self.send(std::move(request), apiKey, self.limits.tools, true);
    // Covers failures of the transport and of HTTP. GraphQL errors usually arrive with status 200,
    // so they pass this point and are found by formatResponse.
    if (const std::optional<QString> failure = ConnectorReply::readFailure(outcome, kReadWording))
        co_return *failure;
    co_return formatResponse(outcome.body, title);
}

QString LinearConnector::formatResponse(const QByteArray &body, const QString &title)
{
    const std::optional<QJsonValue> reply = ConnectorReply::parseContainer(body);
    // A body that does not parse is still shown to the model under the title, as plain text when
    // it is valid UTF-8.
    if (!reply)
        return title + QStringLiteral("\n\n") + ConnectorReply::utf8(body).value_or(QStringLiteral("(unreadable)"));
    const QJsonObject object = reply->toObject();
    // Errors win even when "data" is present as well. toObject() gives an empty object for an
    // array, and the isObject() test keeps such a reply out of this branch.
    if (const std::optional<QList<QJsonObject>> errors = ConnectorReply::objects(object.value(QLatin1String("errors")));
        reply->isObject() && errors && !errors->isEmpty()) {
        QStringList messages;
        for (const QJsonObject &error : *errors) {
            if (const std::optional<QString> message = textMember(error, QLatin1String("message")))
                messages.append(*message);
        }
        return QStringLiteral("Error: Linear GraphQL \u2014 ") + messages.join(QStringLiteral(" | "));
    }
    QJsonValue payload = *reply;
    if (const QJsonValue data = object.value(QLatin1String("data")); reply->isObject() && data.isObject()) {
        // Each query asks for one field.
        const QJsonObject fields = data.toObject();
        // Taking the first field is enough only as long as the queries sent through post ask for a
        // single one.
        const QJsonValue first = fields.isEmpty() ? QJsonValue() : *fields.begin();
        // A list reply such as {"issues":{"nodes":[...]}} is reduced to the array. A single issue
        // has no "nodes" directly inside it, so {"issue":{...}} is kept whole. When "data" is null
        // or missing, the entire reply is shown.
        payload = first.isObject() && first.toObject().contains(QLatin1String("nodes"))
            ? first.toObject().value(QLatin1String("nodes"))
            : data;
    }
    const std::optional<QString> text = ConnectorReply::pretty(payload);
    if (!text)
        return QStringLiteral("(unreadable)");
    return title + QStringLiteral("\n\n")
        + ConnectorReply::cut(*text, kFormattedKeep, QStringLiteral("narrow the filter or limit"));
}

QString LinearConnector::normalizeIdentifier(const QString &text)
{
    // Anchored and upper case only, so a whole piece has to match: "ENG-123" does, "fix-123" and
    // "ENG-123-fix" do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Z]+-\\d+$"));
    const QString trimmed = text.trimmed();
    // Text without the domain is not examined, so "eng-123" goes to the service unchanged.
    if (!trimmed.contains(webDomain))
        return trimmed;
    // A link split into linear.app, acme, issue, ENG-123 and fix-login yields "ENG-123", the first
    // piece that matches. If none does, the whole link is returned.
    for (const QString &piece : trimmed.split(u'/', Qt::SkipEmptyParts)) {
        if (identifier.match(piece).hasMatch())
            return piece;
    }
    return trimmed;
}

QCoro::Task<ConnectionTestResult> LinearConnector::testConnection(QString apiKey) const
{
    const LinearConnector self = *this;
    if (apiKey.isEmpty())
        co_return ConnectionTestResult::failure(QStringLiteral("Paste your personal API key."));
    if (!ConnectorHttp::endpoint(self.apiRoot, QStringLiteral("/graphql")).isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Internal: bad URL."));
    const HttpOutcome outcome = co_await self.send({kViewerQuery, {}}, apiKey, self.limits.quick, false);
    if (const std::optional<ConnectionTestResult> failure = ConnectorReply::testFailure(outcome, kTestWording))
        co_return *failure;
    const QJsonObject reply = QJsonDocument::fromJson(outcome.body).object();
    const QJsonArray errors = reply.value(QLatin1String("errors")).toArray();
    // at(0) on an empty array gives an undefined value, so a reply without errors falls through.
    // Only the first message is shown here, while formatResponse joins them.
    if (const QJsonValue message = errors.at(0).toObject().value(QLatin1String("message")); message.isString())
        co_return ConnectionTestResult::failure(QStringLiteral("Linear: ") + message.toString());
    const QJsonObject viewer = reply.value(QLatin1String("data")).toObject().value(QLatin1String("viewer")).toObject();
    const std::optional<QString> name = textMember(viewer, QLatin1String("name"));
    const std::optional<QString> email = textMember(viewer, QLatin1String("email"));
    // Both parts are needed for the long form; with one missing the result is a plain "Connected".
    if (name && email)
        co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + *name + QStringLiteral(" \u00b7 ")
                                                + *email);
    co_return ConnectionTestResult::success(QStringLiteral("Connected"));
}

QCoro::Task<std::optional<QString>> LinearConnector::fetchSchemaDigest(QString apiKey) const
{
    const LinearConnector self = *this;
    // The problems end in none rather than in an error text, because the result is meant for the
    // system prompt.
    if (apiKey.isEmpty() || !ConnectorHttp::endpoint(self.apiRoot, QStringLiteral("/graphql")).isValid())
        co_return std::nullopt;
    const HttpOutcome outcome = co_await self.send({kWorkspaceQuery, {}}, apiKey, self.limits.quick, false);
    if (!outcome.isSuccess() || outcome.truncated)
        co_return std::nullopt;
    const QJsonValue data = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("data"));
    // A GraphQL failure with "data" set to null ends here.
    if (!data.isObject())
        co_return std::nullopt;

    QStringList teams;
    for (const QJsonObject &team : nodes(data.toObject(), QLatin1String("teams"))) {
        const std::optional<QString> key = textMember(team, QLatin1String("key"));
        const std::optional<QString> name = textMember(team, QLatin1String("name"));
        // Gives entries such as "ENG (Engineering)"; a team lacking either part is skipped.
        if (key && name)
            teams.append(*key + QStringLiteral(" (") + *name + u')');
    }
    QStringList states;
    for (const QJsonObject &state : nodes(data.toObject(), QLatin1String("workflowStates"))) {
        const std::optional<QString> name = textMember(state, QLatin1String("name"));
        // Linear keeps workflow states per team, so names like "Done" come back once for each
        // team. The first occurrence is kept, in reply order, and names differing in case count as
        // different.
        if (name && !states.contains(*name))
            states.append(*name);
    }
    QStringList lines;
    if (!teams.isEmpty())
        lines.append(QStringLiteral("Teams: ") + teams.join(QStringLiteral(", ")));
    if (!states.isEmpty())
        lines.append(QStringLiteral("Workflow states: ") + states.join(QStringLiteral(", ")));
    // Without this the heading could stand alone above nothing.
    if (lines.isEmpty())
        co_return std::nullopt;
    co_return QStringLiteral("Linear workspace shape:\n") + lines.join(u'\n');
}
