import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation
import Velnora.Shell

// A newer version of the application is out: its number, a link to read about and download it,
// and a button that puts the notice away. Nothing is downloaded here.
Rectangle {
    id: notice

    // None hides the notice.
    required property UpdateChecker updates

    visible: updates !== null && updates.showsNotice
    implicitHeight: Math.max(message.implicitHeight, close.implicitHeight) + 12
    radius: 8
    color: Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.12)

    SymbolIcon {
        id: symbol
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: SymbolNames.iconFor("arrow.down.circle")
        size: 12
        color: ChatPalette.accentColor
    }

    Text {
        id: message
        objectName: "updateMessage"
        anchors.left: symbol.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: notice.updates ? "Velnora " + notice.updates.availableVersion + " is available." : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        width: Math.min(implicitWidth, close.x - x - link.implicitWidth - 16)
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.8)
    }

    AbstractButton {
        id: link
        objectName: "updateLink"
        readonly property string target: notice.updates ? notice.updates.releaseLink : ""
        visible: target.length > 0
        focusPolicy: Qt.NoFocus
        anchors.left: message.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        hoverEnabled: true
        onClicked: Qt.openUrlExternally(target)
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: target
        background: null
        contentItem: Text {
            text: "Download…"
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.underline: link.hovered
            color: ChatPalette.accentColor
        }
    }

    AbstractButton {
        id: close
        objectName: "dismissUpdate"
        focusPolicy: Qt.NoFocus
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        hoverEnabled: true
        onClicked: {
            if (notice.updates)
                notice.updates.dismissNotice()
        }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Not now"
        background: null
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: SymbolNames.iconFor("xmark.circle.fill")
                size: 12
                color: Qt.rgba(1, 1, 1, close.hovered ? 0.55 : 0.3)
            }
        }
    }
}
