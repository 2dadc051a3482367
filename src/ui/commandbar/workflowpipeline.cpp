/*
 * Turns a query mode, passed from QML as an integer, into what the mode badge draws. The steps are
 * fixed records carrying their mode as an integer, so QML can compare them with the current one to
 * light a step.
 */
#include "workflowpipeline.h"

#include "chatpalette.h"
#include "commandbarviewmodel.h"

using Mode = CommandBarViewModel::QueryMode;

WorkflowPipeline::WorkflowPipeline(QObject *parent) : QObject(parent) {}

QVariantList WorkflowPipeline::steps()
{
    const auto step = [](const char *label, const char *icon, Mode mode) {
        return QVariantMap{{QStringLiteral("label"), QLatin1String(label)},
                           {QStringLiteral("icon"), QLatin1String(icon)},
                           {QStringLiteral("mode"), int(mode)}};
    };
    return {step("Explore", "magnifyingglass", Mode::explore), step("Plan", "list.bullet.clipboard", Mode::planning),
            step("Verify", "checkmark.shield", Mode::verify)};
}

WorkflowPipeline::Look WorkflowPipeline::lookFor(int mode)
{
    // No default label, so a compiler can warn about an unhandled new mode. An integer that is no
    // mode leaves the switch and draws nothing.
    switch (Mode(mode)) {
    case Mode::normal:
        return Look::Nothing;
    case Mode::brainstorming:
        return Look::Capsule;
    case Mode::planning:
    case Mode::explore:
    case Mode::verify:
        return Look::Steps;
    }
    return Look::Nothing;
}

QColor WorkflowPipeline::tint(int mode)
{
    switch (Mode(mode)) {
    case Mode::explore:
        return ChatPalette::cyan();
    case Mode::verify:
        return ChatPalette::green();
    default:
        return ChatPalette::orange();
    }
}
