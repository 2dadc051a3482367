#pragma once

// The screens the floating panel is laid out for.
enum class PanelScreen {
    Chat,
    Settings,
    Onboarding,
};
