#include "calculatetool.h"

#include "arithmeticevaluator.h"
#include "toolarguments.h"

#include <QChar>
#include <QLocale>

#include <cmath>

namespace {

bool isAllowed(char32_t c)
{
    switch (c) {
    case U'+':
    case U'-':
    case U'*':
    case U'/':
    case U'.':
    case U'(':
    case U')':
    case U' ':
        return true;
    default:
        return c <= 0x10FFFF && QChar::isDigit(c);
    }
}

// Spaces and tabs only: a line feed at either end stays, and is refused below.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString formatCalculatorResult(double value)
{
    // Below 1e21 an integral double prints exactly in plain digits; beyond that, exponent form.
    if (std::trunc(value) == value && std::fabs(value) < 1e21)
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString calculateTool(const QString &inputJSON)
{
    const std::optional<QString> received = stringArgument(toolArguments(inputJSON), QStringLiteral("expression"));
    if (!received)
        return QStringLiteral("Error: missing 'expression' parameter");

    QString expression = *received;
    expression.replace(QStringLiteral("^"), QStringLiteral("**"));
    expression = trimBlanks(expression);

    // Code point by code point: a combining mark after a digit is refused on its own.
    for (const uint c : expression.toUcs4()) {
        if (!isAllowed(char32_t(c)))
            return QStringLiteral("Error: invalid expression '") + *received + u'\'';
    }
    const std::optional<double> value = ArithmeticEvaluator::evaluate(expression);
    if (!value)
        return QStringLiteral("Error: could not evaluate '") + *received + u'\'';
    return formatCalculatorResult(*value);
}
