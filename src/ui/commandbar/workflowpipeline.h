#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

// What the workflow mode badge draws for the view model's query mode (its integer value): nothing
// in the normal mode, one capsule while brainstorming, and otherwise the fixed steps explore, plan
// and verify with the mode's own step lit.
class WorkflowPipeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One record per step, in order: "label", "icon" (a symbol name) and "mode".
    Q_PROPERTY(QVariantList steps READ steps CONSTANT)

public:
    enum class Look { Nothing, Capsule, Steps };
    Q_ENUM(Look)

    explicit WorkflowPipeline(QObject *parent = nullptr);

    static QVariantList steps();
    Q_INVOKABLE static Look lookFor(int mode);
    // The faint fill under the steps: cyan while exploring, green while verifying, else orange.
    Q_INVOKABLE static QColor tint(int mode);
};
