import QtQuick
import QtQuick.Controls.Basic

// A settings page: a column of cards that scrolls when it outgrows the pane.
Flickable {
    id: page

    default property alias content: column.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + column.topPadding + column.bottomPadding
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        contentItem: Rectangle {
            implicitWidth: 6
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.25)
        }
    }

    Column {
        id: column

        x: 24
        width: page.width - 48
        spacing: 14
        topPadding: 30
        bottomPadding: 24
    }
}
