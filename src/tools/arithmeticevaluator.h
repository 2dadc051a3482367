#pragma once

#include <QList>
#include <QString>
#include <optional>

// A small evaluator for arithmetic over decimal literals, in double precision:
//   expression := term (("+" | "-") term)*
//   term       := unary (("*" | "/") unary)*
//   unary      := ("+" | "-") unary | power
//   power      := primary ("**" unary)?        right-associative: 2**3**2 is 2**9
//   primary    := number | "(" expression ")"
//   number     := digits ["." digits] | "." digits | digits "."
// Blanks may stand between tokens. Digits are any Unicode decimal digits. There are no
// variables, functions or other names. Division by zero, a result that is not a finite number,
// nesting deeper than a fixed bound and any syntax error give no value.
class ArithmeticEvaluator {
public:
    static std::optional<double> evaluate(const QString &expression);

private:
    explicit ArithmeticEvaluator(const QString &expression);

    std::optional<double> parseExpression();
    std::optional<double> parseTerm();
    std::optional<double> parseUnary();
    std::optional<double> parsePower();
    std::optional<double> parsePrimary();
    std::optional<double> parseNumber();

    void skipBlanks();
    bool atEnd() const
    {
        return m_pos >= m_text.size();
    }
    char32_t peek(qsizetype ahead = 0) const;
    bool take(char32_t c);
    bool takePower();

    QList<uint> m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};
