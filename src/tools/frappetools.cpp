/*
 * Carries out record operations requested as JSON argument text, through a FrappeClient. Each
 * coroutine first checks its required arguments and returns an error text before any request if
 * one is missing. The reads pass their result through capToolOutput, while the writes turn a
 * ConnectionTestResult into a sentence. Tickets get special treatment in two places: a read adds
 * the e-mail thread, and an update loses its status field.
 */
#include "frappetools.h"

#include "toolarguments.h"
#include "tooloutputcap.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

constexpr qint64 kThreadLimit = 25;

// The DocTypes of support tickets, as whole case-sensitive names: those whose thread a read adds.
bool isTicket(const QString &doctype)
{
    return doctype == u"Issue" || doctype == u"HD Ticket";
}

// Whether a status change may be meant for a ticket. Frappe finds a DocType by its name without
// regard to case, so "issue" and "HD ticket " reach tickets too.
bool mayBeTicket(const QString &doctype)
{
    const QString name = doctype.trimmed();
    return name.compare(QLatin1String("Issue"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("HD Ticket"), Qt::CaseInsensitive) == 0;
}

// "fields" as a text holding a JSON object, or as the object itself; empty otherwise.
QJsonObject fieldMap(const QJsonValue &fields)
{
    // Text that does not parse gives an empty object, so the caller refuses it in the same way as
    // missing fields.
    if (fields.isString())
        return QJsonDocument::fromJson(fields.toString().toUtf8()).object();
    return fields.toObject();
}

QString threadLine(const FrappeClient::ThreadMessage &message)
{
    QString line;
    // With the time "10:00" a line of ours reads "[10:00] Us: Hello"; without a time the brackets
    // are left out too.
    if (!message.when.isEmpty())
        line += u'[' + message.when + QStringLiteral("] ");
    line += message.fromCustomer ? QStringLiteral("Customer <") + message.sender + u'>' : QStringLiteral("Us");
    return line + QStringLiteral(": ") + message.text;
}

QString worded(const ConnectionTestResult &result)
{
    return result.isSuccess() ? result.message : QStringLiteral("Error: ") + result.message;
}

}  // namespace

// The parameters are taken by value so that the coroutine's frame owns them while it is suspended.
QCoro::Task<QString> frappeListTool(QString inputJSON, FrappeClient client)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QStringList> doctype = requiredStrings(arguments, {"doctype"});
    if (!doctype)
        co_return QStringLiteral("Error: missing 'doctype' parameter");
    const QString text
        = co_await client.list(doctype->at(0), jsonStringParam(arguments.value(QLatin1String("filters"))),
                               jsonStringParam(arguments.value(QLatin1String("fields"))), limitParam(arguments));
    co_return capToolOutput(text);
}

QCoro::Task<QString> frappeGetTool(QString inputJSON, FrappeClient client)
{
    const std::optional<QStringList> ids = requiredStrings(toolArguments(inputJSON), {"doctype", "name"});
    if (!ids)
        co_return QStringLiteral("Error: missing 'doctype' or 'name' parameter");
    // The values stand in the order in which the names were asked for. These references point into
    // ids, which lives in the coroutine's frame and so outlasts the awaits below.
    const QString &doctype = ids->at(0);
    const QString &name = ids->at(1);
    QString text = co_await client.get(doctype, name);
    // The exact comparison decides only whether a thread is added: "issue" is read without one,
    // yet its status is still guarded on update by the looser mayBeTicket.
    if (isTicket(doctype)) {
        // Whatever the record said: the customer's words live in the thread.
        const QList<FrappeClient::ThreadMessage> thread = co_await client.fetchThread(doctype, name, kThreadLimit);
        if (!thread.isEmpty()) {
            QStringList lines;
            for (const FrappeClient::ThreadMessage &message : thread)
                lines.append(threadLine(message));
            text += QStringLiteral("\n\nEmail thread (oldest first):\n") + lines.join(u'\n');
        }
    }
    // The cap is applied after the thread is appended, so it covers the record and the thread
    // together.
    co_return capToolOutput(text);
}

QCoro::Task<QString> frappeUpdateTool(QString inputJSON, FrappeClient client)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QStringList> ids = requiredStrings(arguments, {"doctype", "name"});
    if (!ids)
        co_return QStringLiteral("Error: missing 'doctype' or 'name' parameter");
    QJsonObject fields = fieldMap(arguments.value(QLatin1String("fields")));
    // This check must come before the status is removed, so that an empty request and one that
    // held nothing but a status get different answers.
    if (fields.isEmpty())
        co_return QStringLiteral("Error: 'fields' must be a non-empty JSON object, e.g. {\"priority\":\"High\"}");

    // Opening, closing and resolving a ticket is a person's decision, whatever the model was told.
    const bool statusDropped = mayBeTicket(ids->at(0)) && fields.contains(QLatin1String("status"));
    if (statusDropped)
        fields.remove(QLatin1String("status"));
    // On an "Issue", {"status":"Closed"} ends here without a request, while
    // {"status":"Closed","priority":"High"} goes on with the priority alone.
    if (fields.isEmpty())
        co_return QStringLiteral("Not allowed: changing a ticket's status is reserved for a human \u2014 change it in "
                                 "Frappe directly. No changes were made.");

    const ConnectionTestResult result = co_await client.updateDocument(ids->at(0), ids->at(1), fields);
    // The note is added only to a successful write, so the model does not take the status as
    // changed. A failed write falls through to the plain error text.
    if (result.isSuccess() && statusDropped)
        co_return result.message
            + QStringLiteral("\nNote: the requested status change was NOT applied \u2014 only a human can change a "
                             "ticket's status.");
    co_return worded(result);
}

QCoro::Task<QString> frappeTagTool(QString inputJSON, bool remove, FrappeClient client)
{
    const std::optional<QStringList> ids = requiredStrings(toolArguments(inputJSON), {"doctype", "name", "tag"});
    if (!ids)
        co_return QStringLiteral("Error: missing 'doctype', 'name', or 'tag' parameter");
    // The method and the verb both follow `remove` and must stay in step, or the verb would name
    // the opposite of what was done.
    const QString method = remove ? QStringLiteral("frappe.desk.doctype.tag.tag.remove_tag")
                                  : QStringLiteral("frappe.desk.doctype.tag.tag.add_tag");
    const QString verb = remove ? QStringLiteral("Untagged") : QStringLiteral("Tagged");
    co_return worded(co_await client.callTagMethod(method, ids->at(0), ids->at(1), ids->at(2), verb));
}
