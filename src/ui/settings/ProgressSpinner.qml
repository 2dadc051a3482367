import QtQuick
import Velnora.Settings

// A small turning mark for work that is under way, while it is visible.
SettingsIcon {
    id: spinner

    name: "rotate-cw"
    size: 12
    color: SettingsPalette.secondaryText

    RotationAnimator on rotation {
        running: spinner.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
