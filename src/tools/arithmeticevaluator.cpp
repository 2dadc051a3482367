/*
 * Evaluates an arithmetic text by recursive descent, straight to a double with no tree in between.
 * From loosest to tightest the levels are sums, products, signs, powers, and then parentheses or
 * numbers, each calling the next. They share the position m_pos, which only moves forward, and the
 * nesting count m_depth. An empty optional means failure, and each level passes it up, so one bad
 * part leaves the whole expression without a value.
 */
#include "arithmeticevaluator.h"

#include <QChar>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Deep enough for any real calculation, shallow enough that the recursion can't exhaust the stack.
constexpr int kMaxDepth = 256;

std::optional<double> finiteValue(double value)
{
    // Turns overflow and NaN into failure at the step where they arise, so no later step
    // calculates with them.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool isDecimalDigit(char32_t c)
{
    // Accepts the decimal digits of other scripts too, which parseNumber() turns into ASCII. The
    // range check keeps values that are not Unicode code points away from QChar.
    return c <= 0x10FFFF && QChar::isDigit(c);
}

}  // namespace

ArithmeticEvaluator::ArithmeticEvaluator(const QString &expression) : m_text(expression.toUcs4()) {}

std::optional<double> ArithmeticEvaluator::evaluate(const QString &expression)
{
    ArithmeticEvaluator evaluator(expression);
    const std::optional<double> value = evaluator.parseExpression();
    evaluator.skipBlanks();
    // Text left over is an error: "2 3" parses as 2, stops at the 3 and gives no value.
    if (!value || !evaluator.atEnd())
        return std::nullopt;
    return value;
}

char32_t ArithmeticEvaluator::peek(qsizetype ahead) const
{
    const qsizetype at = m_pos + ahead;
    // Reading past the end gives NUL, so callers may look one character ahead without a check.
    return at < m_text.size() ? char32_t(m_text[at]) : U'\0';
}

void ArithmeticEvaluator::skipBlanks()
{
    // Only the plain space is skipped; a tab or a line break makes the expression fail.
    while (!atEnd() && peek() == U' ')
        ++m_pos;
}

bool ArithmeticEvaluator::take(char32_t c)
{
    skipBlanks();
    if (atEnd() || peek() != c)
        return false;
    // A lone "*" is multiplication only when it does not begin "**".
    if (c == U'*' && peek(1) == U'*')
        return false;
    ++m_pos;
    return true;
}

bool ArithmeticEvaluator::takePower()
{
    skipBlanks();
    if (peek() == U'*' && peek(1) == U'*') {
        m_pos += 2;
        return true;
    }
    return false;
}

std::optional<double> ArithmeticEvaluator::parseExpression()
{
    // A failure returns without lowering the count, which does no harm because it ends the whole
    // evaluation. Each pair of parentheses costs two levels, one here and one in parseUnary(), so
    // a number inside 127 pairs still fits and one inside 128 does not.
    if (++m_depth > kMaxDepth)
        return std::nullopt;
    std::optional<double> value = parseTerm();
    // The loop groups from the left: "10-4-3" is 6-3, which is 3.
    while (value) {
        if (take(U'+')) {
            const std::optional<double> rhs = parseTerm();
            value = rhs ? finiteValue(*value + *rhs) : std::nullopt;
        } else if (take(U'-')) {
            const std::optional<double> rhs = parseTerm();
            value = rhs ? finiteValue(*value - *rhs) : std::nullopt;
        } else {
            break;
        }
    }
    --m_depth;
    return value;
}

std::optional<double> ArithmeticEvaluator::parseTerm()
{
    std::optional<double> value = parseUnary();
    while (value) {
        if (take(U'*')) {
            const std::optional<double> rhs = parseUnary();
            value = rhs ? finiteValue(*value * *rhs) : std::nullopt;
        } else if (take(U'/')) {
            const std::optional<double> rhs = parseUnary();
            // A zero divisor of either sign is refused before dividing, as -0.0 compares equal to
            // 0.0.
            value = (rhs && *rhs != 0.0) ? finiteValue(*value / *rhs) : std::nullopt;
        } else {
            break;
        }
    }
    return value;
}

// Signs bind looser than powers, so "-2**2" is -(2**2), which is -4. The function calls itself for
// runs of signs such as "--3", and the depth count covers those too.
std::optional<double> ArithmeticEvaluator::parseUnary()
{
    if (++m_depth > kMaxDepth)
        return std::nullopt;
    std::optional<double> value;
    if (take(U'-')) {
        value = parseUnary();
        if (value)
            value = -*value;
    } else if (take(U'+')) {
        value = parseUnary();
    } else {
        value = parsePower();
    }
    --m_depth;
    return value;
}

std::optional<double> ArithmeticEvaluator::parsePower()
{
    const std::optional<double> base = parsePrimary();
    if (!base || !takePower())
        return base;
    // Going back to parseUnary() allows a signed exponent, "2**-1" being 0.5, and groups from the
    // right: "2**3**2" is 2**9, which is 512.
    const std::optional<double> exponent = parseUnary();
    if (!exponent)
        return std::nullopt;
    // A power without a finite real value fails here, such as "(-8)**0.5" (NaN) or "0**-1"
    // (infinite).
    return finiteValue(std::pow(*base, *exponent));
}

std::optional<double> ArithmeticEvaluator::parsePrimary()
{
    if (take(U'(')) {
        const std::optional<double> value = parseExpression();
        if (!value || !take(U')'))
            return std::nullopt;
        return value;
    }
    return parseNumber();
}

std::optional<double> ArithmeticEvaluator::parseNumber()
{
    skipBlanks();
    // Gather the literal in ASCII; from_chars rounds correctly and ignores the C locale.
    std::string literal;
    bool point = false;
    bool digits = false;
    // A second point ends the literal: "1.2.3" reads as 1.2, and evaluate() then refuses the ".3"
    // left over.
    while (!atEnd()) {
        const char32_t c = peek();
        if (isDecimalDigit(c)) {
            literal += char('0' + QChar::digitValue(c));
            digits = true;
        } else if (c == U'.' && !point) {
            literal += '.';
            point = true;
        } else {
            break;
        }
        ++m_pos;
    }
    // A lone point, an operator without its operand and an empty text all end here.
    if (!digits)
        return std::nullopt;
    // "5." and ".5" are numbers too; from_chars wants digits on both sides of the point.
    if (literal.front() == '.')
        literal.insert(literal.begin(), '0');
    if (literal.back() == '.')
        literal += '0';
    double value = 0;
    const char *end = literal.data() + literal.size();
    const auto [stop, error] = std::from_chars(literal.data(), end, value);
    // Out of range: no finite value.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return finiteValue(value);
}
