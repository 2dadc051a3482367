import QtQuick

// The follow-up questions of the last answer as chips that flow left to right and wrap onto
// further rows, then the chip that dismisses them. A chip wider than the row starts a row of its
// own; only its text is cut, at the panel's edge.
Item {
    id: overlay

    property list<string> questions
    // The view model's highlighted chip; no key moves it.
    property int selectedIndex: 0

    signal selected(int index)
    signal dismissed()

    implicitHeight: flow.implicitHeight + 4

    Flow {
        id: flow
        objectName: "followUpFlow"
        x: 12
        width: overlay.width - 24
        spacing: 6

        // The repeater makes the chips in a context of their own, where Qt 6.4 refuses bound
        // components: they reach the overlay by its ids, which qmllint cannot follow.
        // qmllint disable unqualified
        Repeater {
            model: overlay.questions

            delegate: FollowUpChip {
                required property int index
                required property string modelData
                objectName: "followUpChip"
                question: modelData
                availableWidthForText: flow.width - leftPadding - rightPadding - 14
                onClicked: overlay.selected(index)
            }
        }
        // qmllint enable unqualified
        DismissChip {
            objectName: "dismissFollowUps"
            onClicked: overlay.dismissed()
        }
    }
}
