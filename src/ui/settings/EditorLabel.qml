import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The label before a control of the custom tool editor, in a column of fixed width.
Text {
    property real columnWidth: 90

    Layout.preferredWidth: columnWidth
    textFormat: Text.PlainText
    font.pixelSize: 11
    color: SettingsPalette.secondaryText
}
