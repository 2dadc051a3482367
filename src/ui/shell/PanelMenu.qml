import QtQuick

// A context menu of the panel: a column of PanelMenuItem and PanelMenuSeparator in a popup window
// of its own, opened at the pointer.
PanelPopup {
    id: menu

    default property alias items: column.data

    width: 200
    height: column.implicitHeight + 10
    radius: 8

    Column {
        id: column
        x: 5
        y: 5
        width: menu.width - 10
    }
}
