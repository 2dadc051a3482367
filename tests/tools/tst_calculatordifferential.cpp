/*
 * Checks the calculator tool against random expressions whose value is known without parsing them.
 * Generator builds a tree and prints it as text; evaluate() values the tree itself while
 * calculate() sends the text to the tool, and both must agree on the number or on the refusal. A
 * second test plants a foreign character in such texts and expects them to be rejected. The seeds
 * are fixed, so every run makes the same expressions.
 */
#include "calculatetool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A random expression tree, written out as text with the parentheses the grammar needs (and
// some it doesn't), and valued directly from the tree in long double. The tree is the reference:
// it knows nothing of how the tool parses.
struct Node {
    enum Kind { Literal, Negate, Plus, Add, Subtract, Multiply, Divide, Power } kind = Literal;
    QString literal;
    long double value = 0;
    // Negate and Plus use only `left`; a Literal has neither child.
    std::unique_ptr<Node> left, right;
};

// Binding strength of what a node prints as: sum 1, product 2, unary 3, power 4, literal 5.
int level(const Node &node)
{
    switch (node.kind) {
    case Node::Add:
    case Node::Subtract:
        return 1;
    case Node::Multiply:
    case Node::Divide:
        return 2;
    case Node::Negate:
    case Node::Plus:
        return 3;
    case Node::Power:
        return 4;
    case Node::Literal:
        return 5;
    }
    return 5;
}

// Tree shapes and spelling draw on the same random stream, so an extra draw anywhere changes every
// expression after it.
class Generator {
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    std::unique_ptr<Node> tree(int depth)
    {
        auto node = std::make_unique<Node>();
        // Of ten picks, three give a literal, one a sign, one a power and five a binary operator.
        // Depth can drop below zero, as a power takes two off, hence the <=.
        const int pick = depth <= 0 ? 0 : int(m_random.bounded(10));
        if (pick <= 2) {
            node->kind = Node::Literal;
            node->literal = literal();
        } else if (pick == 3) {
            node->kind = m_random.bounded(4) == 0 ? Node::Plus : Node::Negate;
            node->left = tree(depth - 1);
        } else if (pick == 4) {
            // Small integral exponents keep every value finite and real.
            node->kind = Node::Power;
            node->left = tree(depth - 2);
            auto exponent = std::make_unique<Node>();
            // The exponent is 0 to 3. As a tower it reaches at most 3**2 = 9, and a negated one
            // goes down to -3; a tower is never negated.
            exponent->literal = QString::number(m_random.bounded(4));
            if (m_random.bounded(5) == 0) {
                // A power as the exponent prints without parentheses: 2**2**3 is 2**(2**3).
                auto tower = std::make_unique<Node>();
                tower->kind = Node::Power;
                tower->left = std::move(exponent);
                tower->right = std::make_unique<Node>();
                tower->right->literal = QString::number(m_random.bounded(3));
                exponent = std::move(tower);
            } else if (m_random.bounded(4) == 0) {
                auto negative = std::make_unique<Node>();
                negative->kind = Node::Negate;
                negative->left = std::move(exponent);
                exponent = std::move(negative);
            }
            node->right = std::move(exponent);
        } else {
            // Add is listed twice and so comes up in two of five draws.
            static constexpr Node::Kind binary[] = {Node::Add, Node::Subtract, Node::Multiply, Node::Divide, Node::Add};
            node->kind = binary[m_random.bounded(5)];
            node->left = tree(depth - 1);
            node->right = tree(depth - 1);
        }
        return node;
    }

    // Draws random blanks, parentheses and power signs, so printing a tree twice can give two
    // spellings. Callers keep the one string they get.
    QString text(const Node &node)
    {
        switch (node.kind) {
        case Node::Literal:
            return node.literal;
        case Node::Negate:
            return u'-' + operand(*node.left, 3);
        case Node::Plus:
            return u'+' + operand(*node.left, 3);
        case Node::Power:
            // The base needs level 5, so anything but a literal gets parentheses: (-2)**2, not
            // -2**2, which would negate the square. The exponent needs only 3, so 2**-1 and
            // 2**2**3 stay bare.
            return operand(*node.left, 5) + op(m_random.bounded(2) ? "**" : "^") + operand(*node.right, 3);
        case Node::Add:
            return operand(*node.left, 1) + op("+") + operand(*node.right, 2);
        // The right side needs one level more than the left because the operators group from the
        // left: a-(b-c) keeps its parentheses, while (a-b)-c can print as a-b-c.
        case Node::Subtract:
            return operand(*node.left, 1) + op("-") + operand(*node.right, 2);
        case Node::Multiply:
            return operand(*node.left, 2) + op("*") + operand(*node.right, 3);
        case Node::Divide:
            return operand(*node.left, 2) + op("/") + operand(*node.right, 3);
        }
        return {};
    }

private:
    QString literal()
    {
        // Covers the spellings of a number: whole, with a fraction, with no digit before the
        // point, and with none after it, such as "57.". The plain zero gets its own case so that
        // divisions by zero turn up often enough.
        switch (m_random.bounded(7)) {
        case 6:
            return QStringLiteral("0");
        case 0:
            return QString::number(m_random.bounded(10)) + QStringLiteral(".5");
        case 1:
            return QStringLiteral(".25");
        case 2:
            return QString::number(m_random.bounded(100)) + u'.';
        default:
            return QString::number(m_random.bounded(1000));
        }
    }

    // Parentheses where the grammar needs them, and now and then where it doesn't.
    QString operand(const Node &child, int needed)
    {
        const QString inner = text(child);
        if (level(child) < needed || m_random.bounded(8) == 0)
            return u'(' + blanks() + inner + blanks() + u')';
        return inner;
    }

    QString op(const char *symbol)
    {
        return blanks() + QLatin1String(symbol) + blanks();
    }
    QString blanks()
    {
        // A blank one time in three.
        return QString(int(m_random.bounded(3)) == 0 ? 1 : 0, u' ');
    }

    QRandomGenerator m_random;
};

// The value of a tree, or nothing where the tool must fail (division by zero, zero to a
// negative power). `fragile` is set where double and long double could disagree about
// whether a divisor is zero.
struct Reference {
    std::optional<long double> value;
    bool fragile = false;
    long double scale = 0;  // largest magnitude met on the way, for the tolerance
};

// Values the tree bottom-up; nothing means that the tool must refuse. `exact` starts true and is
// cleared by a division or a negative power at or below the node. `fragile` and `scale` gather
// over the whole tree.
std::optional<long double> evaluate(const Node &node, bool &fragile, bool &exact, long double &scale)
{
    std::optional<long double> result;
    switch (node.kind) {
    case Node::Literal:
        result = std::strtold(node.literal.toLatin1().constData(), nullptr);
        break;
    case Node::Negate:
    case Node::Plus: {
        const auto inner = evaluate(*node.left, fragile, exact, scale);
        if (inner)
            result = node.kind == Node::Negate ? -*inner : *inner;
        break;
    }
    default: {
        bool leftExact = true, rightExact = true;
        const auto a = evaluate(*node.left, fragile, leftExact, scale);
        // Both sides are valued before either is checked for failure, so a fragile spot on the
        // right is noted even when the left has no value.
        const auto b = evaluate(*node.right, fragile, rightExact, scale);
        exact = exact && leftExact && rightExact;
        if (!a || !b)
            return std::nullopt;
        switch (node.kind) {
        case Node::Add:
            result = *a + *b;
            break;
        case Node::Subtract:
            result = *a - *b;
            break;
        case Node::Multiply:
            result = *a * *b;
            break;
        case Node::Divide:
            // A sum like 1/3 + 1/3 + 1/3 - 1 may be zero in one precision and merely tiny in the
            // other. With an exact divisor there is no such doubt.
            if (std::fabs(*b) < 1e-6L && !rightExact)
                fragile = true;
            if (*b == 0)
                return std::nullopt;
            result = *a / *b;
            exact = false;
            break;
        case Node::Power:
            // The same doubt for a base: zero to a negative power is refused, while a tiny base
            // gives a huge number.
            if (std::fabs(*a) < 1e-6L && !leftExact)
                fragile = true;
            if (*a == 0 && *b < 0)
                return std::nullopt;
            result = std::pow(*a, *b);
            if (*b < 0)
                exact = false;
            break;
        default:
            break;
        }
    }
    }
    if (result)
        scale = std::max(scale, std::fabs(*result));
    return result;
}

QString calculate(const QString &expression)
{
    // Building the JSON through QJsonDocument escapes quotes, tabs and newlines, so they reach the
    // tool as characters of the expression.
    return calculateTool(QString::fromUtf8(QJsonDocument(QJsonObject{{"expression", expression}}).toJson()));
}

}  // namespace

class TestCalculatorDifferential : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreesWithTheReference()
    {
        const quint32 seed = 20240501;
        Generator generator(seed);
        int compared = 0, failures = 0, integral = 0;
        for (int i = 0; i < 4000; ++i) {
            // Depths cycle from 1 to 6, mixing short and deeply nested expressions.
            const std::unique_ptr<Node> tree = generator.tree(1 + i % 6);
            const QString expression = generator.text(*tree);
            bool fragile = false, exact = true;
            long double scale = 0;
            const std::optional<long double> expected = evaluate(*tree, fragile, exact, scale);
            // Long double reaches further than double, whose limit is about 1.8e308, so trees that
            // come near it prove nothing and are skipped.
            if (fragile || (expected && std::fabs(*expected) > 1e300L) || scale > 1e300L)
                continue;
            const QString result = calculate(expression);
            // One stream feeds all trees, so getting tree #i back means generating those before it
            // too.
            const QByteArray context = "seed " + QByteArray::number(seed) + " #" + QByteArray::number(i) + ": "
                + expression.toUtf8() + " -> " + result.toUtf8();
            if (!expected) {
                QVERIFY2(result == QStringLiteral("Error: could not evaluate '%1'").arg(expression), context);
                ++failures;
                continue;
            }
            bool ok = false;
            const double got = result.toDouble(&ok);
            QVERIFY2(ok, context);
            // Relative to the largest intermediate value, not the result: when big terms cancel,
            // their rounding error stays. With a scale of 1e6 the tolerance is 1e-4, even for a
            // result of 0.5.
            const long double tolerance = 1e-10L * std::max<long double>(1, scale);
            QVERIFY2(std::fabs(got - *expected) <= tolerance, context);
            // Exact arithmetic on integers prints as plain digits.
            if (exact && std::trunc(*expected) == *expected && std::fabs(*expected) < 1e15L) {
                // Below 1e15 a double holds every integer exactly. The cast also turns a negative
                // zero into 0, so "-0" must print as "0".
                QVERIFY2(result == QString::number(qint64(*expected)), context);
                ++integral;
            }
            ++compared;
        }
        // The generator must really exercise all three outcomes.
        qInfo("compared %d, refused %d, integral %d", compared, failures, integral);
        QVERIFY(compared > 3000);
        QVERIFY(failures > 10);
        QVERIFY(integral > 500);
    }

    void refusesAnythingOutsideTheWhitelist()
    {
        // Includes lookalikes of allowed characters, such as the typographic minus and the
        // no-break space, and one character that takes two UTF-16 units.
        const QStringList foreign
            = {"x",      "e",      "E",      ",",          "%",  "=",      "!",      "&",      "[",      "]",
               "{",      "<",      "\t",     "\n",         "\r", "\u00a0", "\u2212", "\u00d7", "\u00f7", "\u221a",
               "\u03c0", "\u0301", "\u2009", "\U0001F600", "_",  "'",      "\"",     ";",      "#",      "$"};
        // A stream apart from the generator's, so the choice of intruder does not alter the trees.
        QRandomGenerator random(77);
        Generator generator(78);
        for (int i = 0; i < 2000; ++i) {
            const std::unique_ptr<Node> tree = generator.tree(1 + i % 4);
            QString expression = generator.text(*tree);
            const QString intruder = foreign[random.bounded(int(foreign.size()))];
            // Inside the text: blanks and tabs at the ends are trimmed before the check.
            const int at = 1 + int(random.bounded(int(expression.size())));
            expression.insert(qMin(at, int(expression.size())), intruder);
            // An intruder at the very end could be trimmed away, so a digit follows it: "5" with a
            // tab becomes "5", tab, "1".
            if (expression.endsWith(intruder))
                expression += u'1';
            // The message must quote the expression unchanged, intruder included.
            QCOMPARE(calculate(expression), QStringLiteral("Error: invalid expression '%1'").arg(expression));
        }
    }
};

QTEST_GUILESS_MAIN(TestCalculatorDifferential)
#include "tst_calculatordifferential.moc"
