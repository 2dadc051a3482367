import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velnora.Settings

// The editor of one custom HTTP tool, in a window of its own above the panel (it is larger than
// the panel): basics, parameters, headers with the secrets, the body for POST, PUT and PATCH, the
// response path, the test run and, after a Save that found something to fix, what to fix. Escape
// closes the editor alone; Ctrl+Return saves. Everything is kept in `editor`.
Window {
    id: window

    required property CustomToolEditor editor
    // The item of the panel that opened the editor.
    required property Item owner

    property bool closing: false

    transientParent: owner.Window.window
    modality: Qt.WindowModal
    flags: Qt.Dialog
    title: editor.title
    width: 620
    height: 720
    minimumWidth: 620
    maximumWidth: 620
    minimumHeight: 720
    maximumHeight: 720
    color: SettingsPalette.background

    // Centred over the panel, kept on the screen.
    function open() {
        const panel = owner.Window.window;
        x = Math.max(0, panel.x + (panel.width - width) / 2);
        y = Math.max(0, Math.min(panel.y + (panel.height - height) / 2, Screen.desktopAvailableHeight - height));
        show();
        raise();
        requestActivate();
        nameField.forceActiveFocus();
    }

    Connections {
        target: window.editor

        function onClosed() {
            if (!window.closing)
                window.close();
        }
    }

    // Closed by the window manager too: nothing is stored.
    onClosing: {
        window.closing = true;
        window.editor.cancel();
    }
    // The editor goes with its window.
    Component.onDestruction: window.editor.dispose()
    onVisibleChanged: {
        if (visible)
            return;
        const panel = window.owner.Window.window;
        if (panel && panel.visible)
            panel.requestActivate();
        window.destroy();
    }

    Shortcut {
        sequence: "Escape"
        onActivated: window.editor.cancel()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: window.editor.save()
    }

    component Help: HelpText {
        Layout.fillWidth: true
        font.pixelSize: 10
    }
    component MonoField: SettingsTextField {
        font.family: "monospace"
        font.pixelSize: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12

            Text {
                objectName: "editorTitle"
                Layout.fillWidth: true
                text: window.editor.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "white"
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }

        ScrollView {
            id: scroll

            objectName: "editorForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                x: 16
                width: scroll.availableWidth - 32
                spacing: 18

                Item {
                    implicitHeight: 4
                }

                // Basics
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    EditorHeading {
                        text: "Basics"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        EditorLabel {
                            text: "Name"
                        }
                        MonoField {
                            id: nameField

                            objectName: "toolName"
                            Layout.fillWidth: true
                            placeholderText: "snake_case_name"
                            Accessible.name: "Name"
                            text: window.editor.name
                            onTextEdited: window.editor.name = text
                        }
                    }
                    Help {
                        markdown: "Lowercase letters, digits, and underscores only. The model uses this as the tool identifier."
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        EditorLabel {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 6
                            text: "Description"
                        }
                        EditorTextArea {
                            objectName: "toolDescription"
                            Layout.fillWidth: true
                            Layout.minimumHeight: 2 * font.pixelSize * 1.4 + 12
                            Layout.maximumHeight: 4 * font.pixelSize * 1.4 + 12
                            placeholderText: "Tell the model when to call this tool"
                            Accessible.name: "Description"
                            text: window.editor.description
                            onTextChanged: {
                                if (text !== window.editor.description)
                                    window.editor.description = text;
                            }
                        }
                    }
                    Help {
                        markdown: "This is shown to the LLM — the clearer it is, the better it routes calls."
                    }
                    RowLayout {
                        spacing: 12

                        RowLayout {
                            spacing: 8

                            EditorLabel {
                                columnWidth: 110
                                text: "Method"
                            }
                            CategoryPicker {
                                objectName: "toolMethod"
                                Layout.preferredWidth: 110
                                model: window.editor.methods
                                currentIndex: window.editor.method
                                Accessible.name: "Method"
                                onActivated: index => window.editor.method = index
                            }
                        }
                        RowLayout {
                            spacing: 8

                            EditorLabel {
                                columnWidth: 110
                                text: "Timeout (s)"
                            }
                            SpinBox {
                                id: timeout

                                objectName: "toolTimeout"
                                from: window.editor.shortestTimeout
                                to: window.editor.longestTimeout
                                value: window.editor.timeoutSeconds
                                editable: false
                                Accessible.name: "Timeout in seconds"
                                textFromValue: value => value + "s"
                                onValueModified: window.editor.timeoutSeconds = value
                                implicitHeight: 26
                                font.pixelSize: 12
                                palette.text: "white"
                                palette.buttonText: "white"
                                palette.base: Qt.rgba(1, 1, 1, 0.06)
                                palette.button: Qt.rgba(1, 1, 1, 0.1)
                                palette.mid: Qt.rgba(1, 1, 1, 0.15)
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        EditorLabel {
                            text: "URL"
                        }
                        MonoField {
                            objectName: "toolUrl"
                            Layout.fillWidth: true
                            placeholderText: "https://api.example.com/v1/resource/{id}"
                            Accessible.name: "URL"
                            text: window.editor.urlTemplate
                            onTextEdited: window.editor.urlTemplate = text
                        }
                    }
                    Help {
                        markdown: "Use `{paramName}` to substitute parameters. URL-encoded automatically."
                    }
                }

                // Parameters
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true

                        EditorHeading {
                            Layout.fillWidth: true
                            text: "Parameters"
                        }
                        SettingsButton {
                            objectName: "addParameter"
                            small: true
                            iconName: "plus"
                            toolTip: "Add"
                            Accessible.name: "Add parameter"
                            onClicked: window.editor.parameters.add()
                        }
                    }
                    Text {
                        visible: window.editor.parameters.count === 0
                        text: "None. The tool takes no arguments from the model."
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: SettingsPalette.secondaryText
                    }
                    Repeater {
                        model: window.editor.parameters

                        delegate: ParameterRow {
                            Layout.fillWidth: true
                        }

                        onItemAdded: (index, item) => {
                            const row = item as ParameterRow;
                            row.types = window.editor.parameters.types;
                            row.removeRequested.connect(() => window.editor.parameters.remove(row.parameterId));
                        }
                    }
                }

                // Headers
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true

                        EditorHeading {
                            Layout.fillWidth: true
                            text: "Headers"
                        }
                        SettingsButton {
                            objectName: "addHeader"
                            small: true
                            iconName: "plus"
                            toolTip: "Add"
                            Accessible.name: "Add header"
                            onClicked: window.editor.headers.add()
                        }
                    }
                    Help {
                        markdown: "Use `{{secret:KEY}}` to pull values from the keyring. Manage keys below."
                    }
                    Repeater {
                        model: window.editor.headers

                        delegate: HeaderRow {
                            Layout.fillWidth: true
                        }

                        onItemAdded: (index, item) => {
                            const row = item as HeaderRow;
                            row.removeRequested.connect(() => window.editor.headers.remove(row.headerId));
                        }
                    }
                    SecretsManager {
                        Layout.fillWidth: true
                        secrets: window.editor.secrets
                    }
                }

                // Request body
                ColumnLayout {
                    objectName: "bodyBlock"
                    visible: window.editor.sendsBody
                    Layout.fillWidth: true
                    spacing: 6

                    EditorHeading {
                        text: "Request body"
                    }
                    Help {
                        markdown: "JSON template. Use `{paramName}` for substitutions. Content-Type defaults to application/json."
                    }
                    EditorTextArea {
                        objectName: "toolBody"
                        Layout.fillWidth: true
                        Layout.minimumHeight: 80
                        font.family: "monospace"
                        font.pixelSize: 12
                        Accessible.name: "Request body"
                        text: window.editor.bodyTemplate
                        onTextChanged: {
                            if (text !== window.editor.bodyTemplate)
                                window.editor.bodyTemplate = text;
                        }
                    }
                }

                // Response
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    EditorHeading {
                        text: "Response"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        EditorLabel {
                            text: "JSON path (optional)"
                            wrapMode: Text.WordWrap
                        }
                        MonoField {
                            objectName: "toolJsonPath"
                            Layout.fillWidth: true
                            placeholderText: "data.message  —  leave empty for raw body"
                            Accessible.name: "JSON path"
                            text: window.editor.responseJsonPath
                            onTextEdited: window.editor.responseJsonPath = text
                        }
                    }
                    Help {
                        markdown: "Trims API envelopes before sending to the model — e.g. Frappe returns `{\"data\":{…}}`, extract `data`."
                    }
                }

                // Test
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    EditorHeading {
                        text: "Test"
                    }
                    Repeater {
                        model: window.editor.parameters

                        delegate: TestValueRow {
                            Layout.fillWidth: true
                        }

                        onItemAdded: (index, item) => {
                            (item as TestValueRow).editor = window.editor;
                        }
                    }
                    Text {
                        visible: window.editor.parameters.count === 0
                        text: "No parameters. Hit Run to fire the request as-is."
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: SettingsPalette.secondaryText
                    }
                    RowLayout {
                        Layout.fillWidth: true

                        SettingsButton {
                            objectName: "runTest"
                            text: window.editor.testRunning ? "Running…" : "Run test"
                            enabled: window.editor.canRunTest
                            Accessible.name: "Run test"
                            onClicked: window.editor.runTest()
                        }
                        BusyIndicator {
                            visible: window.editor.testRunning
                            running: visible
                            implicitWidth: 16
                            implicitHeight: 16
                            padding: 0
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                    Rectangle {
                        visible: window.editor.hasTestResult
                        Layout.fillWidth: true
                        implicitHeight: 140
                        radius: 4
                        color: Qt.rgba(0, 0, 0, 0.2)
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.25 * 0.55)

                        ScrollView {
                            anchors.fill: parent
                            anchors.margins: 1
                            clip: true
                            ScrollBar.vertical.policy: ScrollBar.AsNeeded

                            TextArea {
                                objectName: "testResult"
                                readOnly: true
                                selectByMouse: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.WrapAnywhere
                                padding: 6
                                text: window.editor.testResult
                                font.family: "monospace"
                                font.pixelSize: 11
                                color: "white"
                                selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
                                background: Item {
                                }
                            }
                        }
                    }
                }

                // What keeps the tool from being saved
                ColumnLayout {
                    objectName: "validationErrors"
                    visible: window.editor.validationErrors.length > 0
                    Layout.fillWidth: true
                    spacing: 2

                    Repeater {
                        model: window.editor.validationErrors

                        delegate: RowLayout {
                            id: message

                            required property string modelData

                            Layout.fillWidth: true
                            spacing: 5

                            SettingsIcon {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 1
                                name: "triangle-alert"
                                size: 12
                                color: SettingsPalette.red
                            }
                            Text {
                                Layout.fillWidth: true
                                text: message.modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.pixelSize: 11
                                color: SettingsPalette.red
                            }
                        }
                    }
                }

                Item {
                    implicitHeight: 4
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12

            SettingsButton {
                objectName: "cancelTool"
                text: "Cancel"
                onClicked: window.editor.cancel()
            }
            Item {
                Layout.fillWidth: true
            }
            SettingsButton {
                id: saveButton

                objectName: "saveTool"
                text: "Save"
                toolTip: "Ctrl+Return"
                onClicked: window.editor.save()
                background: Rectangle {
                    implicitHeight: 28
                    radius: 6
                    color: SettingsPalette.accent
                    opacity: saveButton.down ? 0.8 : 1
                }
            }
        }
    }
}
