import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The General page: launching at login, whether other applications' selected text can be read
// here (looked at again every second while the page shows), the setup wizard, the memory tips,
// updates and the version.
SettingsPage {
    id: page

    required property SettingsStore settingsStore
    required property SelectionAccess selectionAccess
    required property SettingsEnvironment environment

    readonly property UpdateChecker updates: environment.updates

    readonly property bool granted: selectionAccess.status === SelectionAccess.Granted
    readonly property bool unavailable: selectionAccess.status === SelectionAccess.Unavailable
    property string grantError

    Component.onCompleted: selectionAccess.refresh()

    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: page.selectionAccess.refresh()
    }

    Connections {
        target: page.selectionAccess

        function onGrantFailed(message: string) {
            page.grantError = message
        }
        function onStatusChanged() {
            if (page.granted)
                page.grantError = ""
        }
    }

    SettingsCard {
        title: "Startup"
        icon: "power"

        SettingsSwitch {
            objectName: "launchAtLogin"
            Layout.fillWidth: true
            text: "Launch at login"
            on: page.settingsStore.launchAtLogin
            onSwitched: value => page.settingsStore.launchAtLogin = value
        }
    }

    SettingsCard {
        title: "Permissions"
        icon: "hand"

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            SettingsIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: page.granted ? "circle-check" : page.unavailable ? "circle-slash" : "triangle-alert"
                size: 16
                color: page.granted ? SettingsPalette.green : page.unavailable ? SettingsPalette.tertiaryText
                                                                                : SettingsPalette.orange
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    text: "Accessibility"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: "white"
                }
                Text {
                    objectName: "accessibilityStatus"
                    Layout.fillWidth: true
                    text: page.granted ? "Granted — Velnora can read selected text."
                                       : page.unavailable ? "Not available in this session."
                                                          : "Required to read selected text."
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: SettingsPalette.secondaryText
                }
                Text {
                    objectName: "accessibilityExplanation"
                    visible: !page.granted
                    Layout.fillWidth: true
                    text: page.selectionAccess.obstacleText(page.selectionAccess.obstacle)
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: SettingsPalette.tertiaryText
                }
                Text {
                    visible: page.grantError.length > 0
                    Layout.fillWidth: true
                    text: "Accessibility could not be turned on: " + page.grantError
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: SettingsPalette.red
                }
            }

            SettingsButton {
                objectName: "grantAccess"
                Layout.alignment: Qt.AlignTop
                visible: page.selectionAccess.canGrant
                text: "Grant Access"
                onClicked: page.selectionAccess.grant()
            }
        }
    }

    SettingsCard {
        title: "Setup"
        icon: "wand-sparkles"

        SettingsButton {
            objectName: "rerunSetup"
            text: "Re-run setup wizard…"
            onClicked: page.environment.rerunSetupWizard()
        }
    }

    SettingsCard {
        title: "Memory tips"
        icon: "lightbulb"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: ["Type `remember: <fact>` to save anything explicitly.",
                    "Type `remember this` to save the last AI response.",
                    "Statements like \"I prefer…\" or \"I use…\" are saved automatically."]
                delegate: MemoryTip {
                    Layout.fillWidth: true
                }
            }
        }
    }

    SettingsCard {
        title: "Updates"
        icon: "circle-arrow-down"

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 8

            // What the last check asked for found; it only tells, nothing is downloaded.
            Text {
                objectName: "updateStatus"
                Layout.fillWidth: true
                text: page.updates ? page.updates.statusText : "This installation checks for no updates."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
            SettingsButton {
                objectName: "openRelease"
                visible: page.updates !== null && page.updates.status === UpdateChecker.UpdateAvailable
                         && page.updates.releaseLink.length > 0
                text: "Download…"
                onClicked: Qt.openUrlExternally(page.updates.releaseLink)
            }
            SettingsButton {
                objectName: "checkForUpdates"
                text: "Check for Updates…"
                enabled: page.updates !== null && page.updates.canCheckForUpdates
                onClicked: page.updates.checkForUpdates()
            }
        }
    }

    SettingsCard {
        title: "About"
        icon: "info"

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Version"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "version"
                text: page.environment.version
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.8)
            }
        }
    }
}
