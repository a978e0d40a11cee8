import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The Resource Manager window: every file the document uses, whether it exists, and the name it will have; the
// rows change through the presenter's own undo history and reach the document only on OK.
ToolWindow {
    id: window

    readonly property var rows: resManagerPresenter ? resManagerPresenter.images : []
    // The row the keys move from and the preview shows.
    property int currentRow: -1
    readonly property var current: currentRow >= 0 && currentRow < rows.length ? rows[currentRow] : null

    function select(row, modifiers) {
        if (!resManagerPresenter || row < 0 || row >= rows.length)
            return
        currentRow = row
        resManagerPresenter.select(row, modifiers)
        list.positionViewAtIndex(row, ListView.Contain)
    }

    objectName: "ResourceManagerWindow"
    title: "Resource Manager"
    beginOperation: "beginResourceManager"
    acceptOperation: ""
    endOperation: "endResourceManager"
    color: Scrimo.Theme.gWindowBackgroundColor
    width: 900
    height: 480
    minimumWidth: 640
    minimumHeight: 360

    onVisibleChanged: {
        if (!visible)
            return
        currentRow = -1
        select(0, 0)
        list.forceActiveFocus()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }
    onAccepting: {
        if (resManagerPresenter)
            resManagerPresenter.accept()
    }

    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: resManagerPresenter !== null && resManagerPresenter.canUndo
        onActivated: resManagerPresenter.undo()
    }
    Shortcut {
        sequences: [StandardKey.Redo]
        enabled: resManagerPresenter !== null && resManagerPresenter.canRedo
        onActivated: resManagerPresenter.redo()
    }

    extraButtons: [
        Scrimo.Button {
            objectName: "undo"
            text: "Undo"
            enabled: resManagerPresenter !== null && resManagerPresenter.canUndo
            onClicked: resManagerPresenter.undo()
        },
        Scrimo.Button {
            objectName: "redo"
            text: "Redo"
            enabled: resManagerPresenter !== null && resManagerPresenter.canRedo
            onClicked: resManagerPresenter.redo()
        },
        Scrimo.Button {
            objectName: "changeFolder"
            text: "Change Folder"
            enabled: resManagerPresenter !== null && resManagerPresenter.selectionCount > 0
            onClicked: resManagerPresenter.changeFolder()
        },
        Scrimo.Button {
            objectName: "reset"
            text: "Reset"
            enabled: resManagerPresenter !== null && resManagerPresenter.selectionCount > 0
            onClicked: resManagerPresenter.reset()
        },
        Scrimo.Button {
            objectName: "clear"
            text: "Clear"
            enabled: resManagerPresenter !== null && resManagerPresenter.selectionCount > 0
            onClicked: resManagerPresenter.clear()
        },
        Scrimo.Button {
            objectName: "changeFile"
            text: "Change File"
            enabled: resManagerPresenter !== null && resManagerPresenter.selectionCount === 1
            onClicked: resManagerPresenter.changeFile()
        }
    ]

    RowLayout {
        anchors.fill: parent
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Item { implicitWidth: 16 }
                Scrimo.Label {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Old File"
                }
                Scrimo.Label {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "New File"
                }
            }

            ListView {
                id: list

                objectName: "resources"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: window.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Keys.onUpPressed: window.select(window.currentRow - 1, event.modifiers)
                Keys.onDownPressed: window.select(window.currentRow + 1, event.modifiers)

                delegate: Rectangle {
                    id: row

                    readonly property var image: modelData

                    width: list.width
                    height: 24
                    color: image.selected ? Scrimo.Theme.gSelectionBackgroundColor : "transparent"

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 2
                        anchors.rightMargin: 2
                        spacing: 6

                        Image {
                            objectName: "status"
                            source: "qrc:/images/resource-status/" + (row.image.status ? "good" : "error") + "-"
                                    + (row.image.selected ? "selected" : "unselected") + ".png"
                        }
                        Text {
                            id: oldText

                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: row.image.oldPath
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: row.image.selected ? Scrimo.Theme.gSelectionTextColor
                                                      : Scrimo.Theme.gTextAreaColorEnabled
                        }
                        Text {
                            id: newText

                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: row.image.newPath
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: oldText.color
                        }
                    }

                    MouseArea {
                        id: pointer

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            list.forceActiveFocus()
                            window.select(index, mouse.modifiers)
                        }
                        ToolTip.visible: containsMouse && ToolTip.text !== ""
                        ToolTip.delay: 500
                        ToolTip.text: mouseX > newText.x ? row.image.newPath : row.image.oldPath
                    }
                }
            }
        }

        // The picture of the current row over a checkerboard, or the placeholder when it has none.
        Item {
            objectName: "preview"
            Layout.preferredWidth: 256
            Layout.preferredHeight: 256
            Layout.minimumWidth: 256
            Layout.maximumWidth: 256
            Layout.maximumHeight: 256
            Layout.alignment: Qt.AlignTop
            clip: true

            readonly property string picture: window.current ? window.current.preview : ""

            Grid {
                anchors.fill: parent
                columns: 16
                clip: true

                Repeater {
                    model: 256

                    Rectangle {
                        width: 16
                        height: 16
                        color: (Math.floor(index / 16) + index) % 2 ? "#cccccc" : "#ffffff"
                    }
                }
            }
            Image {
                anchors.fill: parent
                source: parent.picture !== "" ? parent.picture : "qrc:/images/resource-preview-empty.png"
                // The placeholder keeps its own size; a preview fits the box.
                fillMode: parent.picture !== "" ? Image.PreserveAspectFit : Image.Pad
                cache: false
            }
        }
    }
}
