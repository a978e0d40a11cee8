import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The snapshots panel: the document's snapshots with their pictures and names, the current one's parameters, and
// the commands. Rows drag as "mivo://snapshot/" and their position; a drop moves the linked snapshot there.
Item {
    id: panel

    property string title: "Snapshots"
    // The current row as the presenter last sent it; -1 for none.
    property int currentIndex: -1
    // Read again whenever the presenter sends a row, since it tells no change of its own.
    property int numAnimations: 0
    readonly property int rowHeight: 56
    // The current row's map; null without one. Its proxies go with the rows, so a reset drops it at once.
    property var current: null

    // The presenter's current row, from Main.qml's setSnapshot.
    function setSnapshot(index) {
        currentIndex = index
        list.currentIndex = index
        readCurrent()
        numAnimations = snapshotPresenter ? snapshotPresenter.numAnimations : 0
    }

    function readCurrent() {
        current = snapshotsList && currentIndex >= 0 && currentIndex < snapshotsList.rowCount()
                ? snapshotsList.data(snapshotsList.index(currentIndex, 0), 257) : null
    }

    // The proxy under the key of the current row; null without one.
    function param(key) {
        return current && current[key] ? current[key] : null
    }

    // The first ancestor that offers the function runs it: Main.qml's root in the program.
    function callRoot(name, argument) {
        for (var item = panel.parent; item; item = item.parent) {
            if (typeof item[name] === "function") {
                item[name](argument)
                return
            }
        }
    }

    Connections {
        target: snapshotsList

        function onModelAboutToBeReset() { panel.current = null }
        function onDataChanged() { panel.readCurrent() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        ListView {
            id: list

            objectName: "snapshotList"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            clip: true
            model: snapshotsList
            currentIndex: -1
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: row

                // The row's map: its proxies and picture.
                readonly property var map: model.snapshot

                width: list.width
                height: panel.rowHeight

                Rectangle {
                    anchors.fill: parent
                    color: Scrimo.Theme.gSelectionBackgroundColor
                    visible: index === panel.currentIndex
                }

                Image {
                    id: picture

                    objectName: "preview"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 72
                    height: panel.rowHeight - 8
                    fillMode: Image.PreserveAspectFit
                    source: row.map && row.map.preview !== undefined ? row.map.preview : ""
                }

                Scrimo.Label {
                    objectName: "name"
                    anchors.left: picture.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.map && row.map.name ? row.map.name.value : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }

                MouseArea {
                    property point pressPoint

                    anchors.fill: parent
                    onPressed: {
                        pressPoint = Qt.point(mouse.x, mouse.y)
                        if (snapshotPresenter)
                            snapshotPresenter.setSnapshot(index)
                    }
                    onPositionChanged: {
                        if (dragSource.Drag.active || !(pressedButtons & Qt.LeftButton))
                            return
                        if (Math.abs(mouse.x - pressPoint.x) <= 4 && Math.abs(mouse.y - pressPoint.y) <= 4)
                            return
                        dragSource.Drag.mimeData = { "text/uri-list": "mivo://snapshot/" + index }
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

            DropArea {
                id: dropArea

                property var urls: []
                property int targetRow: 0

                anchors.fill: parent

                function place(drag) {
                    urls = drag.urls
                    var y = drag.y + list.contentY - list.originY
                    targetRow = y < 0 ? 0 : Math.min(Math.round(y / panel.rowHeight), list.count)
                    drag.accepted = !!snapshotPresenter && snapshotPresenter.canDropUrls(urls, targetRow)
                }

                onEntered: place(drag)
                onPositionChanged: place(drag)
                onDropped: {
                    if (!snapshotPresenter || !snapshotPresenter.canDropUrls(urls, targetRow))
                        return
                    drop.accept()
                    dropTimer.start()
                }
            }
        }

        // Two a row: four in one would be wider than the panel.
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 4
            rowSpacing: 4

            Scrimo.Button {
                objectName: "create"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                text: "+"
                enabled: snapshotPresenter !== null
                onClicked: snapshotPresenter.createSnapshot()
            }
            Scrimo.Button {
                objectName: "delete"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                text: "\u2212"
                enabled: panel.current !== null
                onClicked: snapshotPresenter.deleteSnapshot()
            }
            Scrimo.Button {
                objectName: "update"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                text: "Update"
                enabled: panel.current !== null
                onClicked: snapshotPresenter.updateSnapshot()
            }
            Scrimo.Button {
                objectName: "activate"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                text: "Activate"
                enabled: panel.current !== null
                onClicked: snapshotPresenter.activateSnapshot()
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column

                width: parent.width
                spacing: 4

                StringParam {
                    objectName: "name"
                    Layout.fillWidth: true
                    proxy: panel.param("name")
                }
                BoolParam {
                    objectName: "visible"
                    Layout.fillWidth: true
                    proxy: panel.param("visible")
                }

                Scrimo.Title {
                    text: "Restore"
                    visible: panel.current !== null
                }
                BoolParam {
                    objectName: "hasCameraState"
                    Layout.fillWidth: true
                    proxy: panel.param("hasCameraState")
                }
                BoolParam {
                    objectName: "hasVisibility"
                    Layout.fillWidth: true
                    proxy: panel.param("hasVisibility")
                }
                BoolParam {
                    objectName: "hasTransformations"
                    Layout.fillWidth: true
                    proxy: panel.param("hasTransformations")
                }
                BoolParam {
                    objectName: "hasAssignedMaterials"
                    Layout.fillWidth: true
                    proxy: panel.param("hasAssignedMaterials")
                }
                BoolParam {
                    objectName: "hasLightmap"
                    Layout.fillWidth: true
                    proxy: panel.param("hasLightmap")
                }
                BoolParam {
                    objectName: "hasEnvironment"
                    Layout.fillWidth: true
                    proxy: panel.param("hasEnvironment")
                }
                BoolParam {
                    objectName: "hasBackground"
                    Layout.fillWidth: true
                    proxy: panel.param("hasBackground")
                }
                BoolParam {
                    objectName: "affectsSelection"
                    Layout.fillWidth: true
                    proxy: panel.param("affectsSelection")
                }

                Scrimo.Title {
                    text: "Crossfade"
                    visible: panel.current !== null
                }
                ScalarParam {
                    objectName: "crossfadeDuration"
                    Layout.fillWidth: true
                    proxy: panel.param("crossfadeDuration")
                }
                ScalarParam {
                    objectName: "crossfadeExponent"
                    Layout.fillWidth: true
                    proxy: panel.param("crossfadeExponent")
                }

                Scrimo.Title {
                    text: "Sequence"
                    visible: panel.current !== null
                }
                ScalarParam {
                    objectName: "duration"
                    Layout.fillWidth: true
                    proxy: panel.param("duration")
                }
                EnumParam {
                    objectName: "nextSnapshot"
                    Layout.fillWidth: true
                    proxy: panel.param("nextSnapshot")
                }

                // One above the other: side by side they would be wider than the panel.
                ColumnLayout {
                    spacing: 4
                    visible: panel.current !== null

                    Scrimo.Button {
                        objectName: "metadata"
                        text: "Metadata..."
                        onClicked: panel.callRoot("runMetadataEditor", panel.currentIndex)
                    }
                    Scrimo.Button {
                        objectName: "startupAnimations"
                        text: "Start-up Animations (%1)...".arg(panel.numAnimations)
                        onClicked: panel.callRoot("runStartupAnimationsEditor", panel.currentIndex)
                    }
                }
            }
        }
    }

    // Outside the drag machinery, which is still unwinding when the drop arrives.
    Timer {
        id: dropTimer

        interval: 100
        onTriggered: if (snapshotPresenter)
            snapshotPresenter.dropUrls(dropArea.urls, dropArea.targetRow)
    }
}
