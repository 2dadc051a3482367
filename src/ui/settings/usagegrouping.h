#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How the usage page splits costs into categories. In QML: UsageGrouping.Model and
// UsageGrouping.Provider.
namespace UsageGroupings {
Q_NAMESPACE
QML_NAMED_ELEMENT(UsageGrouping)

enum class Grouping {
    Model,
    Provider,
};
Q_ENUM_NS(Grouping)
}  // namespace UsageGroupings

using UsageGrouping = UsageGroupings::Grouping;
