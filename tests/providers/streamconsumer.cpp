/*
 * Turns a stream of service events into lines of text that tests can compare with expected files.
 * consumeStream awaits the events one by one, renders each with renderEvent and notes how the
 * stream ended, turning exceptions into an ending and a description; readAll does the same for
 * callers that are not coroutines. withNumberedIds then replaces random ids in the lines, so that
 * two runs compare equal.
 */
#include "streamconsumer.h"

#include "networkerror.h"
#include "ollamaerror.h"
#include "requestsetuperror.h"
#include "serviceerror.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaEnum>
#include <QRegularExpression>

namespace {

QString quoted(const QString &text)
{
    // A JSON string literal: escapes and quotes stay readable in the expected files.
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only arrays and objects at the top, so the text is wrapped in an array
    // and the brackets are cut off again: ["a"] becomes "a".
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString kindName(OllamaError::Kind kind)
{
    switch (kind) {
    case OllamaError::Kind::invalidURL:
        return QStringLiteral("invalidURL");
    case OllamaError::Kind::serverError:
        return QStringLiteral("serverError");
    case OllamaError::Kind::toolsUnsupported:
        return QStringLiteral("toolsUnsupported");
    case OllamaError::Kind::serverUnreachable:
        return QStringLiteral("serverUnreachable");
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new kind is not handled.
    return QStringLiteral("?");
}

QString networkCodeName(QNetworkReply::NetworkError code)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}

}  // namespace

QString renderEvent(const AIServiceEvent &event)
{
    using namespace AIServiceEvents;
    if (const auto *text = std::get_if<TextDelta>(&event))
        return QStringLiteral("text ") + quoted(text->text);
    if (const auto *tool = std::get_if<ToolCallRequested>(&event)) {
        QString line = QStringLiteral("tool %1 %2 %3")
                           .arg(quoted(tool->call.id), quoted(tool->call.name), quoted(tool->call.inputJSON));
        // The signature is added only when there is one, so lines of calls without it keep their
        // three fields.
        if (tool->call.thinkingSignature)
            line += QStringLiteral(" sig ") + quoted(*tool->call.thinkingSignature);
        return line;
    }
    if (const auto *usage = std::get_if<UsageUpdate>(&event))
        return QStringLiteral("usage %1 %2").arg(usage->inputTokens).arg(usage->outputTokens);
    // Whatever is none of the three kinds above is rendered as the end of a turn.
    return QStringLiteral("turn");
}

// A negative `stopAfter` reads to the end; otherwise reading stops after that many events. The
// stream is taken by value, so it lives in the coroutine across each suspension.
QCoro::Task<ConsumedStream> consumeStream(EventStream stream, int stopAfter)
{
    ConsumedStream out;
    try {
        while (stopAfter < 0 || out.events.size() < stopAfter) {
            std::optional<AIServiceEvent> event = co_await stream.next();
            if (!event.has_value())
                break;
            out.events.append(renderEvent(event.value()));
        }
        // With `stopAfter` 3, a stream of two events gives "end" and one of three gives "stopped",
        // as nobody asks whether a fourth would follow.
        out.ending
            = stopAfter >= 0 && out.events.size() == stopAfter ? QStringLiteral("stopped") : QStringLiteral("end");
    } catch (const ServiceError &error) {
        // Events rendered before the failure stay in the result, here and in the handlers below.
        out.ending = QStringLiteral("error service %1").arg(error.status());
        out.errorDescription = error.errorDescription();
    } catch (const NetworkError &error) {
        out.ending = QStringLiteral("error network ") + networkCodeName(error.code());
        out.errorDescription = error.errorDescription();
    } catch (const OllamaError &error) {
        out.ending = QStringLiteral("error ollama ") + kindName(error.kind());
        out.errorDescription = error.errorDescription();
    } catch (const RequestSetupError &error) {
        out.ending = QStringLiteral("error setup");
        out.errorDescription = error.errorDescription();
    } catch (const std::exception &error) {
        // Handlers are tried in order, so this general one has to stay last.
        out.ending = QStringLiteral("error other");
        out.errorDescription = QString::fromUtf8(error.what());
    }
    co_return out;
}

ConsumedStream readAll(EventStream stream)
{
    // Runs an event loop until the coroutine is done, so network replies still arrive while the
    // caller waits.
    return QCoro::waitFor(consumeStream(std::move(stream)));
}

QStringList withNumberedIds(const QStringList &lines)
{
    // Matches uppercase ids in quotes; lowercase ones are left as they are.
    static const QRegularExpression uuid(
        QStringLiteral("\"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\""));
    QHash<QString, int> numbers;
    QStringList out;
    for (QString line : lines) {
        // Only the first id of a line is replaced.
        const QRegularExpressionMatch match = uuid.match(line);
        if (match.hasMatch()) {
            const QString id = match.captured();
            // A new id gets the next number and a known one keeps its own: ids A, B, A become #1,
            // #2, #1, so it stays visible which lines share an id.
            const int number = numbers.value(id, int(numbers.size()) + 1);
            numbers.insert(id, number);
            line.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("\"#%1\"").arg(number));
        }
        out.append(line);
    }
    return out;
}
