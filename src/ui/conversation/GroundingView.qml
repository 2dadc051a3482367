pragma ComponentBehavior: Bound
import QtQuick
import Velnora.Answer
import Velnora.Conversation

// How well the user's notes back an answer: its cited files as pills under "Sources", a warning
// for each quoted passage not found word for word, and a line when nothing in the notes backs it.
Column {
    id: view

    required property groundingValue grounding

    // A pill of a file in the notes was clicked.
    signal openRequested(citationValue citation)

    spacing: 6

    Row {
        visible: view.grounding.citationCount > 0
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "library"
            size: 9
            color: Qt.rgba(1, 1, 1, 0.35)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Sources")
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.35)
        }
    }

    FlowLayout {
        objectName: "citationPills"
        visible: view.grounding.citationCount > 0
        width: view.width
        height: implicitHeight
        spacing: 4

        Repeater {
            model: view.grounding.citationCount
            CitationPill {
                required property int index
                objectName: "citationPill"
                citation: view.grounding.citation(index)
                onClicked: view.openRequested(citation)
            }
        }
    }

    Repeater {
        model: view.grounding.unverifiedQuotes
        GroundingNote {
            required property string modelData
            objectName: "quoteNote"
            width: view.width
            icon: "triangle-alert"
            tint: ChatPalette.orange
            text: qsTr("Not found word for word in your notes: “%1”").arg(modelData)
        }
    }

    GroundingNote {
        objectName: "notFoundNote"
        visible: view.grounding.notFound
        width: view.width
        icon: "circle-help"
        text: qsTr("No place in your notes backs this answer.")
    }
}
