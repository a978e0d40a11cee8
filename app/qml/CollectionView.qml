import QtQuick 2.15
import QtQuick.Controls 2.15

// A library collection: a chooser of its folders, a search field and a grid of its files with their thumbnails.
// Each cell drags its file as a local-file URL, which the viewport, the scene tree and the materials panel take.
Item {
    id: panel

    property string title
    // The filtered file list (setFolder, setFilter; roles name, thumbnail, path, localPath) and the folder tree
    // (roles name, path) of one collection.
    property var dataModel: null
    property var treeModel: null
    // Shown in a cell whose file has no thumbnail.
    property url placeholder

    readonly property int columns: 3
    readonly property int thumbnailSize: 80
    readonly property int indentWidth: 12
    // The tree in pre-order: { name, path, depth }.
    property var folders: []

    function collectFolders() {
        var list = []
        function visit(parent, depth) {
            for (var row = 0; row < treeModel.rowCount(parent); ++row) {
                var index = treeModel.index(row, 0, parent)
                list.push({ "name": treeModel.data(index, 257), "path": treeModel.data(index, 258), "depth": depth })
                visit(index, depth + 1)
            }
        }
        if (treeModel)
            visit(treeModel.index(-1, -1), 0)
        folders = list
        folderBox.currentIndex = list.length > 0 ? 0 : -1
    }

    // "file://" and the path with each segment percent-encoded, so that "#", "?" and "%" stay in the file name.
    function fileUrl(path) {
        return "file://" + path.split("/").map(encodeURIComponent).join("/")
    }

    Component.onCompleted: collectFolders()
    onTreeModelChanged: collectFolders()

    ComboBox {
        id: folderBox

        objectName: "folder"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4
        model: panel.folders
        displayText: currentIndex >= 0 && currentIndex < panel.folders.length ? panel.folders[currentIndex].name : ""
        onActivated: if (panel.dataModel) panel.dataModel.setFolder(panel.folders[index].path)

        delegate: ItemDelegate {
            width: folderBox.width
            highlighted: folderBox.highlightedIndex === index
            leftPadding: 8 + modelData.depth * panel.indentWidth
            contentItem: Text {
                text: modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    TextField {
        id: searchField

        objectName: "search"
        anchors.top: folderBox.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4
        placeholderText: "Search"
        selectByMouse: true
        onTextChanged: if (panel.dataModel) panel.dataModel.setFilter(text)
    }

    GridView {
        id: grid

        objectName: "grid"
        anchors.top: searchField.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: Math.floor(width / panel.columns)
        cellHeight: panel.thumbnailSize + 28
        model: panel.dataModel
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: cell

            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 3
                color: "#e4e8ef"
                visible: cellMouse.containsMouse
            }

            Image {
                id: picture

                anchors.top: parent.top
                anchors.topMargin: 4
                anchors.horizontalCenter: parent.horizontalCenter
                width: panel.thumbnailSize
                height: panel.thumbnailSize
                sourceSize.width: panel.thumbnailSize
                sourceSize.height: panel.thumbnailSize
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: model.thumbnail !== "" ? model.thumbnail : panel.placeholder
            }

            Text {
                anchors.top: picture.bottom
                anchors.topMargin: 2
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 2
                anchors.rightMargin: 2
                horizontalAlignment: Text.AlignHCenter
                text: model.localPath
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 11
                color: "#303030"
            }

            MouseArea {
                id: cellMouse

                anchors.fill: parent
                hoverEnabled: true
                drag.target: dragSource
            }

            // The drag leaves the window as a file drag, as a file manager's would.
            Item {
                id: dragSource

                Drag.active: cellMouse.drag.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: { "text/uri-list": panel.fileUrl(model.path) }
            }

            ToolTip {
                visible: cellMouse.containsMouse && !cellMouse.drag.active
                delay: 600
                contentItem: Text {
                    text: model.path
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
