import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The capsule in the input row that names the model the next question goes to, and opens the
// list of every usable provider's chat models above itself (below where the screen has no room).
// Each time it comes on screen the local server's models are listed again.
AbstractButton {
    id: button

    required property SettingsStore settingsStore
    readonly property alias popover: popover

    // The empty list's "Open Settings": the settings where a provider is set up.
    signal setupRequested()

    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    hoverEnabled: true
    ToolTip.visible: hovered && !popover.visible
    ToolTip.delay: 600
    ToolTip.text: "Choose model"

    function togglePopover() {
        if (popover.visible) {
            popover.close()
            return
        }
        const origin = button.mapToGlobal(0, 0)
        const place = PopupPlacement.position(Qt.rect(origin.x, origin.y, button.width, button.height),
                                              Qt.size(popover.width, popover.height),
                                              Qt.rect(button.Screen.virtualX, button.Screen.virtualY,
                                                      button.Screen.width, button.Screen.height))
        popover.x = place.x
        popover.y = place.y
        popover.show()
        popover.requestActivate()
    }

    onClicked: togglePopover()

    ModelPickerModel {
        id: models

        store: button.settingsStore
    }

    LocalModelsRefresh {
        store: button.settingsStore
        active: button.visible && button.Window.window !== null && button.Window.window.visible
    }

    ModelPickerPopover {
        id: popover

        models: models
        transientParent: button.Window.window
        onSetupRequested: button.setupRequested()
        // The keyboard goes back to the panel, where the input still has the focus.
        onVisibleChanged: {
            if (!visible && button.Window.window)
                button.Window.window.requestActivate()
        }
    }

    contentItem: RowLayout {
        spacing: 3

        Text {
            objectName: "modelPickerLabel"
            Layout.fillWidth: true
            Layout.maximumWidth: 200
            text: models.currentModel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            font.pixelSize: 10
            minimumPixelSize: 8
            color: Qt.rgba(1, 1, 1, 0.65)
        }
        SymbolIcon {
            name: "chevrons-up-down"
            size: 8
            color: Qt.rgba(1, 1, 1, 0.65)
        }
    }
    leftPadding: 7
    rightPadding: 7
    topPadding: 3
    bottomPadding: 3
    background: Rectangle {
        radius: height / 2
        color: button.hovered ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.10)
    }
}
