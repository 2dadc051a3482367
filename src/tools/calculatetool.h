#pragma once

#include <QString>

// "calculate": evaluates the "expression" argument with our own arithmetic evaluator after
// rewriting "^" as "**". Only decimal digits and "+-*/.() " pass; anything else is refused
// before evaluation.
QString calculateTool(const QString &inputJSON);

// The text of a result: an integral value without a fractional part ("4", "1024"), any other
// value in its shortest exact form ("0.5", "0.1").
QString formatCalculatorResult(double value);
