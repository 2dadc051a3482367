#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The screens the floating panel shows and is laid out for. In QML: PanelScreen.Chat and so on.
namespace PanelScreens {
Q_NAMESPACE
QML_NAMED_ELEMENT(PanelScreen)

enum class Screen {
    Chat,
    Settings,
    Onboarding,
};
Q_ENUM_NS(Screen)
}  // namespace PanelScreens

using PanelScreen = PanelScreens::Screen;
