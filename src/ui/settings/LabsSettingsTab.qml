import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The Labs page: one switch per opt-in feature, in a fixed order. A switch changes the shared set
// at once, so the sidebar and every other reader follow while the page stays.
SettingsPage {
    id: page

    required property Labs labs

    Text {
        width: parent.width
        text: "Velnora is built to be fast: ask, get the answer, back to work. These extras are off unless you turn them on."
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.secondaryText
    }

    SettingsCard {
        title: "Labs"
        icon: "flask-conical"

        Repeater {
            model: LabsFeatureModel {
                labs: page.labs
            }
            delegate: LabsFeatureRow {
                Layout.fillWidth: true
            }

            onItemAdded: (index, item) => {
                const row = item as LabsFeatureRow
                row.switched.connect(on => page.labs.setEnabled(row.feature, on))
            }
        }
    }
}
