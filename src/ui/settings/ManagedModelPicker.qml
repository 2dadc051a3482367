import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The models a team workspace supplies: a choice among them, which also selects the backend the
// model belongs to, and a note on who manages them.
ColumnLayout {
    id: managed

    required property AIProviderPicker choice
    // The note's opening words, before the team's name.
    property string lead: "Managed by"
    property real spacingBetween: 10

    spacing: spacingBetween

    FieldLabel {
        text: "Model"
    }
    CategoryPicker {
        objectName: "managedModelPicker"
        Layout.fillWidth: true
        model: managed.choice.allowedModels
        currentIndex: managed.choice.allowedModelIndex
        displayText: currentIndex >= 0 ? managed.choice.currentModel : ""
        onActivated: index => managed.choice.selectModel(managed.choice.allowedModels[index])
    }
    RowLayout {
        spacing: 5

        SettingsIcon {
            name: "building-2"
            size: 11
            color: SettingsPalette.secondaryText
        }
        Text {
            objectName: "managedNote"
            Layout.fillWidth: true
            text: managed.lead + " " + managed.choice.teamName + ". No API key needed."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }
}
