import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A question step of the company setup: its header and fields in a column that scrolls when it
// outgrows the wizard.
ScrollView {
    id: page

    default property alias content: column.data

    clip: true
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    ColumnLayout {
        id: column

        x: 32
        y: 32
        width: page.availableWidth - 64
        spacing: 24
    }

    // The column's margins below it.
    contentHeight: column.implicitHeight + 64
}
