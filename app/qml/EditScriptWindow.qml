import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The Script Editor window: the document's page script, read once as the window opens, and the snippets its
// presenter offers, appended on "Insert". Save writes the text back once; closing otherwise writes nothing.
ToolWindow {
    id: window

    objectName: "EditScriptWindow"
    title: "Script Editor"
    beginOperation: "beginEditScript"
    acceptOperation: ""
    endOperation: "endEditScript"
    color: Scrimo.Theme.gWindowBackgroundColor
    okText: "Save"
    width: 640
    height: 480

    onVisibleChanged: {
        if (!visible)
            return
        editor.text = editScriptPresenter ? editScriptPresenter.script : ""
        snippets.model = editScriptPresenter ? editScriptPresenter.getSnippets() : []
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }
    onAccepting: {
        if (editScriptPresenter)
            editScriptPresenter.script = editor.text
    }

    extraButtons: [
        ComboBox {
            id: snippets

            objectName: "snippets"
            width: 240
        },
        Scrimo.Button {
            objectName: "insert"
            text: "Insert"
            enabled: editScriptPresenter !== null && snippets.currentIndex >= 0
            onClicked: {
                const snippet = editScriptPresenter.getSnippet(snippets.currentText)
                editor.text = editor.text === "" ? snippet : editor.text + "\n" + snippet
            }
        }
    ]

    ScrollView {
        anchors.fill: parent

        // Controls' own area in Scrimo's colours: Scrimo's TextArea needs its Ui singleton, which only Scrimo's
        // dialogs register, not the main view.
        TextArea {
            id: editor

            objectName: "script"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.NoWrap
            selectByMouse: true
            font.family: "monospace"
            color: Scrimo.Theme.gTextAreaColorEnabled
            selectionColor: Scrimo.Theme.gSelectionBackgroundColor
            selectedTextColor: Scrimo.Theme.gSelectionTextColor
            background: Rectangle {
                border.width: 1
                border.color: Scrimo.Theme.gTextAreaBorderColor
                radius: 2
                color: Scrimo.Theme.gTextAreaBackgroundEnabled
            }
        }
    }
}
