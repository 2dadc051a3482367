pragma ComponentBehavior: Bound

import QtQuick

// The pending attachments, one chip each in list order, scrolling sideways when they do not fit.
ListView {
    id: strip

    property var attachments: []

    signal removeAttachment(string id)

    orientation: ListView.Horizontal
    spacing: 6
    leftMargin: 12
    rightMargin: 12
    height: contentItem.childrenRect.height > 0 ? contentItem.childrenRect.height : 22
    implicitHeight: height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: attachments

    delegate: AttachmentChip {
        required property var modelData
        filename: modelData.filename
        isImage: modelData.isImage
        onRemove: strip.removeAttachment(modelData.id)
    }
}
