// What a model writes as tool arguments, read as every tool reads it, and the calculator's
// expressions.
#include "arithmeticevaluator.h"
#include "toolarguments.h"

#include <QJsonDocument>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so every input gives a string
    // to read.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QJsonObject arguments = toolArguments(text);
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const QString key = it.key();
        // Checked one way only: a value returned must come from a JSON string, while getting none
        // is accepted.
        if (const std::optional<QString> value = stringArgument(arguments, key); value && !it.value().isString())
            fail("a string argument that is no string");
        // 3.5 read as 3 would fail here, since 3.0 differs from 3.5. Arguments that are not JSON
        // numbers are left out of the comparison.
        if (const std::optional<qint64> n = integerArgument(arguments, key);
            n && it.value().isDouble() && double(*n) != it.value().toDouble())
            fail("an integer argument that differs from its number");
        // Only arrays and objects are parsed back, the two kinds a QJsonDocument holds at its top
        // level.
        if (const std::optional<QString> json = jsonStringParam(it.value());
            json && (it.value().isArray() || it.value().isObject()) && QJsonDocument::fromJson(json->toUtf8()).isNull())
            fail("JSON text of an argument that does not parse");
    }
    (void)limitParam(arguments);
    (void)requiredStrings(arguments, {"query", "path"});

    // An expression may be refused by giving no value, but infinity or NaN must not come out as a
    // result.
    if (const std::optional<double> value = ArithmeticEvaluator::evaluate(text); value && !std::isfinite(*value))
        fail("the calculator gives a number that is not finite");
    return 0;
}
