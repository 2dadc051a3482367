pragma ComponentBehavior: Bound
import QtQuick
import Velnora.CommandBar
import Velnora.Conversation

// The active query mode: while brainstorming one purple capsule, in the working modes the steps
// Explore › Plan › Verify with the current one in the mode's colour. It takes no clicks; the next
// step is the answer's hand-off action.
Item {
    id: badge

    // The view model's query mode.
    required property int mode

    readonly property int look: WorkflowPipeline.lookFor(mode)

    implicitWidth: look === WorkflowPipeline.Capsule ? capsule.implicitWidth
                                                     : (look === WorkflowPipeline.Steps ? steps.implicitWidth : 0)
    implicitHeight: look === WorkflowPipeline.Capsule ? capsule.implicitHeight
                                                      : (look === WorkflowPipeline.Steps ? steps.implicitHeight : 0)

    Rectangle {
        id: capsule
        objectName: "brainstormingCapsule"
        visible: badge.look === WorkflowPipeline.Capsule
        implicitWidth: capsuleRow.implicitWidth + 20
        implicitHeight: capsuleRow.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(ChatPalette.purple.r, ChatPalette.purple.g, ChatPalette.purple.b, 0.12)

        Row {
            id: capsuleRow
            anchors.centerIn: parent
            spacing: 5

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: SymbolNames.iconFor("lightbulb")
                size: 10
                color: ChatPalette.purple
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Brainstorming"
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: ChatPalette.purple
            }
        }
    }

    Rectangle {
        id: steps
        objectName: "pipelineSteps"
        visible: badge.look === WorkflowPipeline.Steps
        implicitWidth: stepRow.implicitWidth + 24
        implicitHeight: stepRow.implicitHeight + 10
        radius: height / 2
        color: {
            const tint = WorkflowPipeline.tint(badge.mode)
            return Qt.rgba(tint.r, tint.g, tint.b, 0.08)
        }

        Row {
            id: stepRow
            anchors.centerIn: parent
            spacing: 4

            Repeater {
                model: WorkflowPipeline.steps

                Row {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool current: modelData.mode === badge.mode
                    readonly property color ink: current ? ChatPalette.modeColor(badge.mode) : Qt.rgba(1, 1, 1, 0.25)

                    objectName: "step" + modelData.label
                    spacing: 4

                    SymbolIcon {
                        visible: entry.index >= 1
                        anchors.verticalCenter: parent.verticalCenter
                        name: SymbolNames.iconFor("chevron.right")
                        size: 8
                        color: Qt.rgba(1, 1, 1, 0.2)
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: SymbolNames.iconFor(entry.modelData.icon)
                            size: 9
                            color: entry.ink
                        }
                        Text {
                            objectName: "stepLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.weight: entry.current ? Font.DemiBold : Font.Normal
                            color: entry.ink
                        }
                    }
                }
            }
        }
    }
}
