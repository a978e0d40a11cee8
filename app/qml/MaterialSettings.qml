import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import MaterialPreviewItem 1.0
import Scrimo 1.0 as Scrimo
import "params"

// The current tab's materials: the preview of the current material, the list of "materialsList" with its
// commands, and "materialModel": the material's own row, then one collapsible section per layer. Panel row 0 is
// the material, row r its layer r - 1. "materialPresenter" carries every command; all three are null while no
// document is current.
Item {
    id: panel

    property string title: "Scene Materials"

    // The panel row the layer commands act on.
    property int layerRow: 0
    // Collapsed layer sections by panel row; the rest are open.
    property var collapsedRows: ({})
    readonly property int rowHeight: 22
    // Narrower than the controls' own, so that a textured value's slider and button fit the panel.
    readonly property int layerTitleWidth: 64
    readonly property var model: materialModel ? materialModel : []

    // Main.qml's setMaterial lands here: the list follows the presenter's current material.
    function setMaterial(index) {
        materialsView.currentIndex = index
        if (materialPresenter)
            materialPresenter.materialIndex = index
    }

    // Main.qml's setMaterialLayer lands here: opens that section.
    function setMaterialLayer(row) {
        var collapsed = collapsedRows
        delete collapsed[row]
        collapsedRows = collapsed
        layerRow = row
        if (materialPresenter)
            materialPresenter.layerIndex = row
    }

    function chooseLayerRow(row) {
        layerRow = row
        if (materialPresenter)
            materialPresenter.layerIndex = row
    }

    function toggleSection(row) {
        var collapsed = collapsedRows
        if (collapsed[row])
            delete collapsed[row]
        else
            collapsed[row] = true
        collapsedRows = collapsed
    }

    // The proxy under the key of the entry; null while the entry lacks it.
    function param(entry, key) {
        return entry && entry[key] ? entry[key] : null
    }

    Flickable {
        id: flickable

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 6
            y: 6
            width: flickable.width - 12
            spacing: 4

            MaterialPreviewItem {
                objectName: "preview"
                Layout.fillWidth: true
                Layout.preferredHeight: column.width
            }

            ComboBox {
                id: previewChooser

                // The main widget's preview scenes; none while it offers none.
                readonly property var scenes: typeof presenter !== "undefined" && presenter && presenter.previewScenes
                                              ? presenter.previewScenes : []

                objectName: "previewScene"
                Layout.fillWidth: true
                model: scenes
                currentIndex: scenes.length > 0 ? scenes.indexOf(presenter.materialPreviewScene) : -1
                onActivated: presenter.materialPreviewScene = scenes[index]
            }

            Scrimo.Title {
                text: "Materials"
            }

            ListView {
                id: materialsView

                objectName: "materialsList"
                Layout.fillWidth: true
                Layout.preferredHeight: panel.rowHeight * 8
                clip: true
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                model: materialsList ? materialsList : null
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: row

                    property bool editing: false
                    readonly property var nameProxy: model.name ? model.name : null
                    readonly property string name: nameProxy ? nameProxy.value : ""

                    width: materialsView.width
                    height: panel.rowHeight

                    Rectangle {
                        anchors.fill: parent
                        color: "#cde2f7"
                        visible: materialsView.currentIndex === index
                    }

                    MouseArea {
                        id: rowMouse

                        property point pressPoint
                        property bool dragging: false

                        anchors.fill: parent
                        onPressed: {
                            pressPoint = Qt.point(mouse.x, mouse.y)
                            dragging = false
                        }
                        onClicked: if (materialPresenter) materialPresenter.setMaterial(index)
                        onDoubleClicked: {
                            row.editing = true
                            nameEditor.text = row.name
                            nameEditor.selectAll()
                            nameEditor.forceActiveFocus()
                        }
                        onPositionChanged: {
                            if (dragging || !(pressedButtons & Qt.LeftButton))
                                return
                            if (Math.abs(mouse.x - pressPoint.x) <= 4 && Math.abs(mouse.y - pressPoint.y) <= 4)
                                return
                            dragging = true
                            dragSource.Drag.mimeData = { "text/uri-list": "mivo://material/" + row.name }
                            dragSource.Drag.active = true
                        }
                        onReleased: dragSource.Drag.active = false
                    }

                    Item {
                        id: dragSource

                        Drag.dragType: Drag.Automatic
                        Drag.supportedActions: Qt.CopyAction | Qt.MoveAction
                        Drag.onDragFinished: Drag.active = false
                    }

                    Label {
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !row.editing
                        text: row.name
                        // Names come from documents: never read as markup.
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }

                    TextField {
                        id: nameEditor

                        anchors.fill: parent
                        padding: 2
                        visible: row.editing
                        selectByMouse: true
                        onAccepted: {
                            row.editing = false
                            if (row.nameProxy && text !== row.name)
                                row.nameProxy.value = text
                        }
                        onActiveFocusChanged: if (!activeFocus) row.editing = false
                        Keys.onEscapePressed: row.editing = false
                    }
                }

                DropArea {
                    id: dropArea

                    property var urls: []
                    property int targetRow: 0

                    anchors.fill: parent

                    function place(drag) {
                        urls = drag.urls
                        var y = drag.y + materialsView.contentY - materialsView.originY
                        targetRow = y < 0 ? 0 : Math.min(Math.floor(y / panel.rowHeight), materialsView.count)
                        drag.accepted = !!materialPresenter && materialPresenter.canDropUrls(urls, targetRow)
                    }

                    onEntered: place(drag)
                    onPositionChanged: place(drag)
                    onDropped: {
                        if (!materialPresenter || !materialPresenter.canDropUrls(urls, targetRow))
                            return
                        drop.accept()
                        dropTimer.start()
                    }
                }

                // Outside the drag machinery, which is still unwinding when the drop arrives.
                Timer {
                    id: dropTimer

                    interval: 100
                    onTriggered: if (materialPresenter) materialPresenter.dropUrls(dropArea.urls, dropArea.targetRow)
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 4
                rowSpacing: 4

                Scrimo.Button {
                    objectName: "newMaterial"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "New"
                    onClicked: if (materialPresenter) materialPresenter.createMaterial()
                }
                Scrimo.Button {
                    objectName: "cloneMaterial"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Clone"
                    onClicked: if (materialPresenter) materialPresenter.cloneMaterial()
                }
                Scrimo.Button {
                    objectName: "deleteMaterial"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Delete"
                    onClicked: if (materialPresenter) materialPresenter.deleteMaterial()
                }
                Scrimo.Button {
                    objectName: "applyMaterial"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Apply"
                    onClicked: if (materialPresenter) materialPresenter.applyMaterial()
                }
                Scrimo.Button {
                    objectName: "selectGeometry"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Select Objects"
                    onClicked: if (materialPresenter) materialPresenter.selectGeometry()
                }
                Scrimo.Button {
                    objectName: "removeUnusedMaterials"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Remove Unused"
                    onClicked: if (materialPresenter) materialPresenter.removeUnusedMaterials()
                }
            }

            Scrimo.Title {
                visible: panel.model.length > 0
                text: "Layers"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                visible: panel.model.length > 0

                Scrimo.Button {
                    objectName: "addLayer"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "+"
                    onClicked: if (materialPresenter) materialPresenter.editAdd(panel.layerRow)
                }
                Scrimo.Button {
                    objectName: "deleteLayer"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "\u2212"
                    onClicked: if (materialPresenter) materialPresenter.editDelete(panel.layerRow)
                }
                Scrimo.Button {
                    objectName: "moveLayerUp"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Up"
                    onClicked: if (materialPresenter) materialPresenter.editMoveUp(panel.layerRow)
                }
                Scrimo.Button {
                    objectName: "moveLayerDown"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: "Down"
                    onClicked: if (materialPresenter) materialPresenter.editMoveDown(panel.layerRow)
                }
            }

            Repeater {
                objectName: "materialModel"
                model: panel.model

                delegate: ColumnLayout {
                    id: entry

                    readonly property var map: modelData
                    readonly property int row: index
                    readonly property bool isLayer: map && map.type === 2
                    readonly property bool open: !panel.collapsedRows[row]

                    Layout.fillWidth: true
                    spacing: 4

                    // The material's own row; a click on its title makes it the commands' row.
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: !entry.isLayer
                        spacing: 4

                        Scrimo.Title {
                            objectName: "materialHeader"
                            text: "Material"

                            MouseArea {
                                anchors.fill: parent
                                onClicked: panel.chooseLayerRow(0)
                            }
                        }

                        StringParam {
                            objectName: "name"
                            Layout.fillWidth: true
                            proxy: entry.isLayer ? null : panel.param(entry.map, "name")
                        }
                        BoolParam {
                            objectName: "doubleSided"
                            Layout.fillWidth: true
                            proxy: entry.isLayer ? null : panel.param(entry.map, "doubleSided")
                        }
                        BoolParam {
                            objectName: "forceExport"
                            Layout.fillWidth: true
                            proxy: entry.isLayer ? null : panel.param(entry.map, "forceExport")
                        }
                    }

                    // A layer's section header: its name, its enabled box, a click makes it the commands' row.
                    Rectangle {
                        objectName: "layerHeader"
                        Layout.fillWidth: true
                        Layout.preferredHeight: panel.rowHeight + 4
                        visible: entry.isLayer
                        color: panel.layerRow === entry.row ? "#cde2f7" : "#e6e6e6"

                        MouseArea {
                            anchors.fill: parent
                            onClicked: panel.chooseLayerRow(entry.row)
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            spacing: 4

                            Text {
                                objectName: "expander"
                                text: entry.open ? "\u25be" : "\u25b8"
                                color: "#505050"

                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: panel.toggleSection(entry.row)
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: entry.isLayer && entry.map.name ? entry.map.name.value : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                            }
                            BoolParam {
                                objectName: "enabled"
                                titleWidth: 0
                                proxy: entry.isLayer ? panel.param(entry.map, "enabled") : null
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: entry.isLayer && entry.open
                        spacing: 4

                        Scrimo.Title { text: "Layer" }
                        StringParam { objectName: "name"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "name") : null }
                        ScalarParam { objectName: "mask"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "mask") : null }
                        ScalarParam { objectName: "bump"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "bump") : null }
                        BoolParam { objectName: "parallaxMapping"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "parallaxMapping") : null }

                        Scrimo.Title { text: "Diffuse" }
                        BoolParam { objectName: "diffuseLayer"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "diffuseLayer") : null }
                        ColorParam { objectName: "diffuseColor"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "diffuseColor") : null }
                        ScalarParam { objectName: "diffuseOpacity"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "diffuseOpacity") : null }
                        BoolParam { objectName: "diffuseTextureLayerMask"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "diffuseTextureLayerMask") : null }

                        Scrimo.Title { text: "Emissive" }
                        BoolParam { objectName: "emissiveLayer"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "emissiveLayer") : null }
                        ColorParam { objectName: "emissiveColor"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "emissiveColor") : null }
                        ScalarParam { objectName: "emissiveIntensity"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "emissiveIntensity") : null }

                        Scrimo.Title { text: "Specular" }
                        BoolParam { objectName: "specularLayer"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "specularLayer") : null }
                        EnumParam { objectName: "iorType"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "iorType") : null }
                        ScalarParam { objectName: "iorN"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "iorN") : null }
                        ScalarParam { objectName: "iorK"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "iorK") : null }
                        FileNameParam { objectName: "iorFileName"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "iorFileName") : null }
                        ColorParam { objectName: "reflection"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "reflection") : null }
                        ColorParam { objectName: "transmission"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "transmission") : null }
                        ScalarParam { objectName: "reflection90Level"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "reflection90Level") : null }
                        ColorParam { objectName: "reflection90"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "reflection90") : null }
                        ScalarParam { objectName: "roughness"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "roughness") : null }
                        ScalarParam { objectName: "anisotropy"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "anisotropy") : null }
                        ScalarParam { objectName: "anisotropyAngle"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "anisotropyAngle") : null }
                        ScalarParam { objectName: "refractionLevel"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "refractionLevel") : null }

                        Scrimo.Title { text: "Thin film" }
                        BoolParam { objectName: "thinFilmInterference"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "thinFilmInterference") : null }
                        ScalarParam { objectName: "thickness"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "thickness") : null }
                        ScalarParam { objectName: "minThickness"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "minThickness") : null }
                        EnumParam { objectName: "filmIorType"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "filmIorType") : null }
                        ScalarParam { objectName: "filmIorN"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "filmIorN") : null }
                        ScalarParam { objectName: "filmIorK"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "filmIorK") : null }
                        FileNameParam { objectName: "filmIorFileName"; Layout.fillWidth: true; titleWidth: panel.layerTitleWidth; proxy: entry.isLayer ? panel.param(entry.map, "filmIorFileName") : null }
                    }
                }
            }
        }
    }
}
