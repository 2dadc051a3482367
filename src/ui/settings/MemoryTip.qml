import QtQuick
import Velnora.Settings

// One of the memory tips of the General page: a light bulb and the tip.
Row {
    id: tip

    required property string modelData

    spacing: 6

    SettingsIcon {
        y: 1
        name: "lightbulb"
        size: 11
        color: SettingsPalette.secondaryText
    }
    HelpText {
        width: tip.width - 17
        markdown: tip.modelData
    }
}
