import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The metadata window: below 0 the selected node's metadata, else snapshot "index"'s, one row per name and value
// pair of its presenter. OK stores the pairs before the end of the run deletes the presenter.
ToolWindow {
    id: window

    property int index: -1
    // The row "−" removes; -1 for none.
    property int currentRow: -1
    readonly property var pairs: metadataPresenter ? metadataPresenter.metadataModel : []

    // The index counts only for a window not open yet.
    function openAt(at) {
        if (!visible)
            index = at
        open()
    }

    objectName: "MetadataWindow"
    title: "Metadata"
    beginOperation: index < 0 ? "beginNodeMetadata" : "beginSnapshotMetadata"
    beginArguments: index < 0 ? [] : [index]
    endOperation: "endMetadata"
    width: 420
    height: 300

    onAccepting: {
        if (metadataPresenter)
            metadataPresenter.accept()
    }
    onPairsChanged: currentRow = -1

    extraButtons: [
        Scrimo.Button {
            objectName: "insert"
            text: "+"
            enabled: metadataPresenter !== null
            onClicked: metadataPresenter.insert()
        },
        Scrimo.Button {
            objectName: "remove"
            text: "\u2212"
            enabled: metadataPresenter !== null && window.currentRow >= 0
            onClicked: metadataPresenter.remove(window.currentRow)
        }
    ]

    ListView {
        id: list

        objectName: "metadataList"
        anchors.fill: parent
        clip: true
        spacing: 4
        model: window.pairs
        ScrollBar.vertical: ScrollBar {}

        delegate: RowLayout {
            width: list.width
            spacing: 6

            TextField {
                objectName: "name"
                Layout.fillWidth: true
                text: modelData.name
                selectByMouse: true
                onActiveFocusChanged: if (activeFocus) window.currentRow = index
                onTextEdited: modelData.name = text
            }

            TextField {
                objectName: "value"
                Layout.fillWidth: true
                text: modelData.value
                selectByMouse: true
                onActiveFocusChanged: if (activeFocus) window.currentRow = index
                onTextEdited: modelData.value = text
            }
        }
    }
}
