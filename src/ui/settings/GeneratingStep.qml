import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// While the model writes the company skill: a turning mark and what is happening, then the skill
// as it is written, and the way to stop it.
ColumnLayout {
    id: step

    required property CompanySetupViewModel vm

    readonly property bool writing: vm.draft.length > 0

    spacing: 20

    Item {
        Layout.fillHeight: !step.writing
        implicitHeight: step.writing ? 4 : 0
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: step.vm.isGenerating
        scale: 1.2
        implicitWidth: 32
        implicitHeight: 32
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "Building your company skill…"
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.Medium
        color: SettingsPalette.primaryText
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "This takes about 10 seconds."
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: SettingsPalette.secondaryText
    }
    GenerationErrorLine {
        Layout.alignment: Qt.AlignHCenter
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        message: step.vm.generationError
    }

    // The skill so far, following its end as it grows.
    ScrollView {
        id: draftView

        objectName: "companyDraft"
        visible: step.writing
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        clip: true
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Text {
            id: draftText

            objectName: "companyDraftText"
            width: draftView.availableWidth
            text: step.vm.draft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "monospace"
            font.pixelSize: 12
            color: SettingsPalette.primaryText
            onHeightChanged: {
                const flick = draftView.contentItem as Flickable
                if (flick)
                    flick.contentY = Math.max(0, height - flick.height)
            }
        }
    }

    SettingsButton {
        objectName: "companyStop"
        Layout.alignment: Qt.AlignHCenter
        iconName: "circle-stop"
        text: "Stop"
        onClicked: step.vm.stopGeneration()
    }
    Item {
        Layout.fillHeight: !step.writing
        implicitHeight: 12
    }
}
