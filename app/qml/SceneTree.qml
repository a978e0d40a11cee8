import QtQuick 2.15
import QtQuick.Controls 2.15

// The document's element tree: a filter field over the indented rows of "sceneTreeModel", which
// "sceneTreePresenter" selects, expands, drags and drops. Both are null while no document is current.
Item {
    id: panel

    property string title: "Scene Tree"

    readonly property int rowHeight: 22
    readonly property int indentWidth: 16
    // Another document's tree comes with its own filter: the field's text goes on to it.
    property var shownPresenter: sceneTreePresenter

    onShownPresenterChanged: if (shownPresenter) shownPresenter.setFilter(filterField.text)

    // Main.qml's expandSceneTreeItem lands here.
    function expandItem(index) {
        if (sceneTreeModel && index >= 0 && index < sceneTreeModel.rowCount())
            sceneTreeModel.setData(sceneTreeModel.index(index, 0), true, 262)
    }

    function showMenu(item, x, y) {
        if (!sceneTreePresenter)
            return
        var point = item.mapToGlobal(x, y)
        presenter.showPopupMenu(point.x, point.y, [
            { "name": "Expand", "action": function() { sceneTreePresenter.expandSelected(false) } },
            { "name": "Expand All", "action": function() { sceneTreePresenter.expandSelected(true) } },
            { "name": "Collapse", "action": function() { sceneTreePresenter.collapseSelected(false) } },
            { "name": "Collapse All", "action": function() { sceneTreePresenter.collapseSelected(true) } }
        ])
    }

    TextField {
        id: filterField

        objectName: "filter"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4
        placeholderText: "Search"
        selectByMouse: true
        onTextChanged: if (sceneTreePresenter) sceneTreePresenter.setFilter(text)
    }

    ListView {
        id: list

        objectName: "list"
        anchors.top: filterField.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        model: sceneTreeModel ? sceneTreeModel : null
        ScrollBar.vertical: ScrollBar {}

        Keys.onRightPressed: if (sceneTreePresenter) sceneTreePresenter.expandSelected((event.modifiers & Qt.ShiftModifier) !== 0)
        Keys.onLeftPressed: if (sceneTreePresenter) sceneTreePresenter.collapseSelected((event.modifiers & Qt.ShiftModifier) !== 0)

        // Clicks beside the rows clear the selection; the rows above take theirs first.
        MouseArea {
            z: -1
            width: list.width
            height: Math.max(list.height, list.contentHeight)
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: {
                list.forceActiveFocus()
                if (!sceneTreePresenter)
                    return
                if (mouse.button === Qt.RightButton)
                    panel.showMenu(this, mouse.x, mouse.y)
                else
                    sceneTreePresenter.select(-1, 0)
            }
        }

        delegate: Item {
            id: row

            property bool editing: false

            width: list.width
            height: panel.rowHeight

            Rectangle {
                anchors.fill: parent
                color: "#cde2f7"
                visible: model.selected === true
            }

            MouseArea {
                id: rowMouse

                property point pressPoint
                property bool dragging: false

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: {
                    list.forceActiveFocus()
                    pressPoint = Qt.point(mouse.x, mouse.y)
                    dragging = false
                    if (!sceneTreePresenter)
                        return
                    if (mouse.button === Qt.RightButton) {
                        if (model.selected !== true)
                            sceneTreePresenter.select(index, 0)
                        panel.showMenu(rowMouse, mouse.x, mouse.y)
                    } else {
                        sceneTreePresenter.select(index, mouse.modifiers)
                    }
                }
                onPositionChanged: {
                    if (dragging || !(pressedButtons & Qt.LeftButton) || !sceneTreePresenter)
                        return
                    if (Math.abs(mouse.x - pressPoint.x) <= 4 && Math.abs(mouse.y - pressPoint.y) <= 4)
                        return
                    dragging = true
                    if (model.selected !== true)
                        sceneTreePresenter.select(index, 0)
                    var data = sceneTreePresenter.createDragMimeData(index)
                    if (data["mivo/dragged-rows"] === "")
                        return
                    dragSource.Drag.mimeData = data
                    dragSource.Drag.active = true
                }
                onReleased: dragSource.Drag.active = false
                onDoubleClicked: {
                    if (mouse.button === Qt.LeftButton && model.name !== undefined && model.visible !== undefined) {
                        row.editing = true
                        nameEditor.text = model.name
                        nameEditor.selectAll()
                        nameEditor.forceActiveFocus()
                    }
                }
            }

            Item {
                id: dragSource

                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.MoveAction
                Drag.onDragFinished: Drag.active = false
            }

            Row {
                anchors.fill: parent
                anchors.leftMargin: 4 + model.level * panel.indentWidth
                spacing: 2

                Item {
                    width: 16
                    height: parent.height

                    Text {
                        anchors.centerIn: parent
                        visible: model.expanded !== undefined
                        text: model.expanded === true ? "\u25be" : "\u25b8"
                        color: "#505050"
                    }

                    MouseArea {
                        anchors.fill: parent
                        enabled: model.expanded !== undefined
                        onClicked: model.expanded = !model.expanded
                    }
                }

                CheckBox {
                    id: visibilityBox

                    width: 20
                    height: parent.height
                    padding: 0
                    visible: model.visible !== undefined
                    checked: model.visible === true
                    onClicked: model.visible = checked
                    // The style's own indicator is taller than a row.
                    indicator: Rectangle {
                        x: (visibilityBox.width - width) / 2
                        y: (visibilityBox.height - height) / 2
                        implicitWidth: 14
                        implicitHeight: 14
                        radius: 2
                        border.color: "#808080"
                        color: "white"

                        Rectangle {
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 1
                            color: "#3777bc"
                            visible: visibilityBox.checked
                        }
                    }
                }

                Label {
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    visible: !row.editing
                    text: model.name !== undefined ? model.name : ""
                    // Names come from documents: never read as markup.
                    textFormat: Text.PlainText
                }

                TextField {
                    id: nameEditor

                    height: parent.height
                    width: Math.max(80, row.width - x - 8)
                    padding: 2
                    visible: row.editing
                    selectByMouse: true
                    onAccepted: {
                        row.editing = false
                        if (text !== model.name)
                            model.name = text
                        list.forceActiveFocus()
                    }
                    onActiveFocusChanged: if (!activeFocus) row.editing = false
                    Keys.onEscapePressed: {
                        row.editing = false
                        list.forceActiveFocus()
                    }
                }

                Label {
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    visible: model.material !== undefined && !row.editing
                    text: model.material !== undefined ? model.material : ""
                    textFormat: Text.PlainText
                    color: "#8a8a8a"
                }
            }
        }
    }

    DropArea {
        id: dropArea

        property var mime: ({})
        property string url: ""
        property int targetRow: -1
        property int delta: 0

        anchors.fill: list

        function place(drag) {
            var formats = {}
            for (var i = 0; i < drag.formats.length; ++i)
                formats[drag.formats[i]] = drag.getDataAsString(drag.formats[i])
            mime = formats
            url = drag.urls.length > 0 ? drag.urls[0].toString() : ""
            var y = drag.y + list.contentY - list.originY
            var count = list.count
            targetRow = y < 0 ? 0 : Math.min(Math.floor(y / panel.rowHeight), count)
            var offset = y - targetRow * panel.rowHeight
            delta = targetRow >= count ? 0
                    : offset < panel.rowHeight / 4 ? -1
                    : offset > panel.rowHeight * 3 / 4 ? 1 : 0
            drag.accepted = !!sceneTreePresenter
                    && sceneTreePresenter.canDropMimeData(mime, url, targetRow, delta)
        }

        onEntered: place(drag)
        onPositionChanged: place(drag)
        onDropped: {
            if (!sceneTreePresenter || !sceneTreePresenter.canDropMimeData(mime, url, targetRow, delta))
                return
            drop.accept()
            dropTimer.start()
        }
    }

    // Outside the drag machinery, which is still unwinding when the drop arrives.
    Timer {
        id: dropTimer

        interval: 100
        onTriggered: if (sceneTreePresenter)
            sceneTreePresenter.dropMimeData(dropArea.mime, dropArea.url, dropArea.targetRow, dropArea.delta)
    }
}
