// The Frappe client's e-mail threads: a document's Communication records as plain-text messages.

#include "frappeclient.h"

#include "graphemes.h"
#include "htmlmarkup.h"
#include "httpexchange.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

constexpr HtmlMarkup::Entity kEntities[] = {
    {u"&nbsp;", u' '}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&#39;", u'\''}, {u"&quot;", u'"'},
};

// A value as a JSON string literal, quotes and escapes included, so that it can only ever be
// one value of the filter.
QString jsonString(const QString &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// Every tag that starts with "<br", in any case, up to the next ">", becomes a line break, as
// "(?i)<br[^>]*>" would match; linear however the markup looks.
QString breakLines(const QString &html)
{
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = html.indexOf(QLatin1String("<br"), from, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype close = html.indexOf(u'>', open + 3);
        if (close < 0)
            break;  // no ">" after this one, so none after a later one either
        out += QStringView(html).mid(from, open - from);
        out += u'\n';
        from = close + 1;
    }
    out += QStringView(html).mid(from);
    return out;
}

}  // namespace

QString FrappeClient::htmlToText(const QString &html)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression emptyLines(QStringLiteral("\\n{3,}"));
    QString text = breakLines(html);
    text.replace(QLatin1String("</p>"), QLatin1String("\n"), Qt::CaseInsensitive);
    text = HtmlMarkup::replaceTags(text, u" ");
    text = HtmlMarkup::decodeEntities(text, kEntities);
    text.replace(blanks, QStringLiteral(" "));
    text.replace(emptyLines, QStringLiteral("\n\n"));
    return text.trimmed();
}

std::optional<FrappeClient::ThreadMessage> FrappeClient::threadMessage(const QJsonObject &record)
{
    const QJsonValue content = record.value(QLatin1String("content"));
    ThreadMessage message;
    message.text = htmlToText(content.isString() ? content.toString() : QString());
    if (message.text.isEmpty())
        return std::nullopt;
    message.fromCustomer = record.value(QLatin1String("sent_or_received")).toString() != u"Sent";
    // "2024-03-05 09:41:12.123456" or "2024-03-05T09:41:12" both become "2024-03-05 09:41".
    message.when = Graphemes::left(record.value(QLatin1String("creation")).toString(), 16);
    message.when.replace(u'T', u' ');
    message.sender = record.value(QLatin1String("sender")).toString();
    return message;
}

QCoro::Task<QList<FrappeClient::ThreadMessage>> FrappeClient::fetchThread(QString doctype, QString name,
                                                                          qint64 limit) const
{
    const FrappeClient self = *this;
    QList<ThreadMessage> messages;
    if (!self.isConfigured())
        co_return messages;
    const QString filters = QStringLiteral("[[\"reference_doctype\",\"=\",") + jsonString(doctype)
        + QStringLiteral("],[\"reference_name\",\"=\",") + jsonString(name) + QStringLiteral("]]");
    const QUrl url = self.endpoint(
        QStringLiteral("/api/resource/Communication"),
        {{QStringLiteral("fields"), QStringLiteral("[\"content\",\"creation\",\"sent_or_received\",\"sender\"]")},
         {QStringLiteral("filters"), filters},
         {QStringLiteral("order_by"), QStringLiteral("creation asc")},
         {QStringLiteral("limit_page_length"), QString::number(limit)}});
    if (!url.isValid())
        co_return messages;

    const HttpOutcome outcome = co_await self.send(self.request(url), "GET", {}, self.limits.quick);
    if (!outcome.isSuccess() || outcome.truncated)
        co_return messages;
    const QJsonValue data = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("data"));
    if (!data.isArray())
        co_return messages;
    for (const QJsonValue &record : data.toArray()) {
        if (!record.isObject())
            co_return QList<ThreadMessage>();  // not a list of records at all
        if (std::optional<ThreadMessage> message = threadMessage(record.toObject()))
            messages.append(std::move(*message));
    }
    co_return messages;
}
