import QtQuick

// The dark backdrop behind a panel's content. Desktops offer no common blur for other applications'
// windows, so this is a dark translucent tint; it looks the same whether or not the panel has focus.
Rectangle {
    color: Qt.rgba(0.11, 0.11, 0.13, 0.86)
}
