import QtQuick 2.15
import QtQuick.Controls 2.15

// The rows of one of a document's element lists by name. A click chooses a row, a row drags its link (the prefix
// and its row) as "text/uri-list", and links dropped between rows go to the drop target with the row they land
// before.
Item {
    id: rows

    property var model: null
    // The role whose parameter map gives a row its "name" proxy.
    property string role
    property string linkPrefix
    // A presenter with canDropUrls(urls, row) and dropUrls(urls, row); null takes no drops.
    property var dropTarget: null
    property int currentRow: -1
    readonly property int rowHeight: 24
    readonly property alias count: list.count

    signal chosen(int row)

    ListView {
        id: list

        objectName: "rows"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: rows.model
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: row

            readonly property var params: model[rows.role]

            width: list.width
            height: rows.rowHeight

            Rectangle {
                anchors.fill: parent
                color: "#cde2f7"
                visible: index === rows.currentRow
            }

            Label {
                objectName: "rowName"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.params && row.params.name ? row.params.name.value : ""
                // Names come from documents: never read as markup.
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }

            MouseArea {
                property point pressPoint

                anchors.fill: parent
                onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
                onClicked: rows.chosen(index)
                onPositionChanged: {
                    if (dragSource.Drag.active || !(pressedButtons & Qt.LeftButton))
                        return
                    if (Math.abs(mouse.x - pressPoint.x) <= 4 && Math.abs(mouse.y - pressPoint.y) <= 4)
                        return
                    dragSource.Drag.mimeData = { "text/uri-list": rows.linkPrefix + index }
                    dragSource.Drag.active = true
                }
                onReleased: dragSource.Drag.active = false
            }

            Item {
                id: dragSource

                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.MoveAction
                Drag.onDragFinished: Drag.active = false
            }
        }
    }

    DropArea {
        id: dropArea

        property var urls: []
        property int targetRow: 0

        anchors.fill: list

        // The row the links land before: the nearer edge between two rows, the count below the last.
        function place(drag) {
            var y = drag.y + list.contentY - list.originY
            targetRow = Math.max(0, Math.min(Math.floor((y + rows.rowHeight / 2) / rows.rowHeight), list.count))
            urls = drag.urls
            drag.accepted = !!rows.dropTarget && rows.dropTarget.canDropUrls(urls, targetRow)
        }

        onEntered: place(drag)
        onPositionChanged: place(drag)
        onDropped: {
            urls = drop.urls
            if (!rows.dropTarget || !rows.dropTarget.canDropUrls(urls, targetRow))
                return
            drop.accept()
            dropTimer.start()
        }
    }

    // Outside the drag machinery, which is still unwinding when the drop arrives: the move rebuilds the rows, the
    // dragged one among them.
    Timer {
        id: dropTimer

        interval: 100
        onTriggered: if (rows.dropTarget) rows.dropTarget.dropUrls(dropArea.urls, dropArea.targetRow)
    }
}
