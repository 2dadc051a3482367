import QtQuick

// Under a page's content: a press that no control above takes moves the keyboard to `target`, so
// an editor that had it ends its edit, as a click elsewhere would. The press goes on unchanged.
MouseArea {
    property Item target

    onPressed: mouse => {
        if (target)
            target.forceActiveFocus()
        mouse.accepted = false
    }
}
