import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The frame of every tool window: a window over the main window that runs one tool of the program. Opening it
// begins a run, OK applies the run and closes, and closing, however it comes, ends the run. The window's content
// goes above its buttons and reads the run's model, null while there is none.
Window {
    id: window

    // The presenter's operations; an empty name calls nothing.
    property string beginOperation
    property var beginArguments: []
    property string acceptOperation
    property string endOperation
    // The end operation is told whether OK closed the window.
    property bool endTellsAccepted: false
    property alias okText: okButton.text
    // False keeps OK from being pressed, for a run that has nothing to apply yet.
    property alias okEnabled: okButton.enabled
    // False hides OK and Cancel, for a window that brings buttons of its own.
    property bool frameButtons: true
    // Buttons left of OK and Cancel.
    property alias extraButtons: extraRow.data
    default property alias content: contentArea.data

    // Whether OK closed the window this time.
    property bool accepted: false

    // OK was pressed: the content hands its edits to the presenter now, before the accept operation and the close
    // that ends the run.
    signal accepting()

    // A window already open comes to the front, and no second run begins.
    function open() {
        if (visible) {
            raise()
            requestActivate()
            return
        }
        accepted = false
        callPresenter(beginOperation, beginArguments)
        show()
    }

    function accept() {
        accepted = true
        accepting()
        callPresenter(acceptOperation, [])
        close()
    }

    function callPresenter(operation, args) {
        if (operation !== "")
            presenter[operation].apply(presenter, args)
    }

    transientParent: mainWindow
    modality: Qt.NonModal
    flags: Qt.Dialog
    width: 360
    height: 240
    minimumWidth: 240
    minimumHeight: 120

    onClosing: callPresenter(endOperation, endTellsAccepted ? [accepted] : [])

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Item {
            id: contentArea

            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Row {
                id: extraRow

                spacing: 6
            }

            Item { Layout.fillWidth: true }

            Button {
                id: okButton

                objectName: "okButton"
                visible: window.frameButtons
                text: "OK"
                onClicked: window.accept()
            }

            Button {
                objectName: "cancelButton"
                visible: window.frameButtons
                text: "Cancel"
                onClicked: window.close()
            }
        }
    }
}
