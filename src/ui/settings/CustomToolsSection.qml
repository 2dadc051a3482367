import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The "Custom HTTP Tools" card of the Tools page: the user's own tools in their stored order, each
// with its switch, name, method and description, edit and delete (at once, without a question),
// and "Add tool…". A tool opens in an editor window of its own, above the panel.
SettingsCard {
    id: section

    required property CustomToolStore store

    title: "Custom HTTP Tools"
    icon: "wrench"

    function openEditor(editor: CustomToolEditor) {
        if (!editor)
            return;
        const window = editorWindow.createObject(section, {
                "editor": editor,
                "owner": section
            }) as CustomToolEditorView;
        window.open();
    }

    CustomToolList {
        id: tools

        store: section.store
    }

    Component {
        id: editorWindow

        CustomToolEditorView {
        }
    }

    // The card's content in a plain column, which places the intro's wrapped lines and the rows
    // that come and go with the store at once.
    Item {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight

        Column {
            id: rows

            objectName: "customToolRows"
            width: parent.width
            spacing: 4

            HelpText {
                width: parent.width
                markdown: "Expose your own REST endpoints (Frappe, Zendesk, internal APIs…) to the AI. Values like `{{secret:MY_KEY}}` resolve from the keyring at call time."
            }

            Text {
                objectName: "noCustomTools"
                visible: tools.count === 0
                topPadding: 4
                bottomPadding: 4
                text: "No custom tools yet."
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }

            Repeater {
                model: tools

                delegate: CustomToolRow {}

                onItemAdded: (index, item) => {
                    const row = item as CustomToolRow;
                    row.switched.connect(on => tools.setEnabled(row.toolId, on));
                    row.editRequested.connect(() => section.openEditor(tools.editTool(row.toolId)));
                    row.deleteRequested.connect(() => tools.remove(row.toolId));
                }
            }

            RowLayout {
                width: parent.width

                SettingsButton {
                    objectName: "addTool"
                    text: "Add tool…"
                    iconName: "plus"
                    onClicked: section.openEditor(tools.addTool())
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
