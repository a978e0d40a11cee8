import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import FbItem 1.0
import MaterialPreviewItem 1.0

// The editor's window content: the toolbar over the library panels and scene tree, the document tabs and the
// document's settings. The program calls the functions below through the root object.
Item {
    id: root

    function createTab(name) {
        console.log(">>> createTab", mainTabView.count, name)
        mainTabView.addTab(name)
        mainTabView.currentIndex = mainTabView.count - 1
    }

    function removeCurrentTab() {
        console.log(">>> removeCurrentTab", mainTabView.currentIndex)
        mainTabView.removeTab(mainTabView.currentIndex)
    }

    function previousTab() {
        if (mainTabView.count > 0)
            mainTabView.currentIndex = (mainTabView.currentIndex + mainTabView.count - 1) % mainTabView.count
    }

    function nextTab() {
        if (mainTabView.count > 0)
            mainTabView.currentIndex = (mainTabView.currentIndex + 1) % mainTabView.count
    }

    // The last match: a document opened twice has two tabs of one uuid, and the newer one is meant.
    function setCurrentTab(uuid) {
        for (var i = mainTabView.count - 1; i >= 0; --i) {
            if (mainTabView.documentItem(i).uuid === uuid) {
                mainTabView.currentIndex = i
                return
            }
        }
    }

    function setTabTitle(title) {
        mainTabView.setTitle(mainTabView.currentIndex, title)
    }

    // The tab of that uuid, whether current or not; the last match, as setCurrentTab.
    function setTabTitleOf(uuid, title) {
        for (var i = mainTabView.count - 1; i >= 0; --i) {
            if (mainTabView.documentItem(i).uuid === uuid) {
                mainTabView.setTitle(i, title)
                return
            }
        }
    }

    function activateLeftTab(index) {
        leftTabView.currentIndex = index
    }

    function activateRightTab(index) {
        rightTabView.currentIndex = index
    }

    function beginProgress(title) {
        progressPopup.title = title
        progressPopup.value = 0
        progressPopup.open()
    }

    function updateProgress(progress) {
        progressPopup.value = progress
    }

    function endProgress() {
        progressPopup.close()
    }

    // The tool windows: each opens on a run of its own, or comes to the front when open.
    function runFitToView() { fitToViewWindow.open() }
    function runEditNormals() { editNormalsWindow.open() }
    function runUVMapping() { uvMappingWindow.open() }
    function runPivotParameters() { pivotParametersWindow.open() }
    function runPolygonReduction() { polygonReductionWindow.open() }
    function runLightmap() { lightmapWindow.open() }
    function runExport() { exportWindow.open() }
    function runResourceManager() { resourceManagerWindow.open() }
    function runAppSettings() { appSettingsWindow.open() }
    function runScriptEditor() { editScriptWindow.open() }
    function runCalloutStyleEditor() { editCalloutStyle.open() }
    // Below 0 the selected node's metadata, else snapshot index's.
    function runMetadataEditor(index) { metadataWindow.openAt(index) }
    // -1 the scene's own start-up animations, else snapshot index's.
    function runStartupAnimationsEditor(index) { editStartupAnimations.openAt(index) }
    function setCalloutStyle(index) { editCalloutStyle.setCalloutStyle(index) }

    function onUpdateFound() {
        updateCheckerPopup.open()
    }

    function checkerForUpdates() {
        presenter.updates.startChecking()
        updateCheckerPopup.open()
    }

    function setMaterial(index) {
        forwardIndex(materialSettings, "setMaterial", index)
    }

    function setMaterialLayer(index) {
        forwardIndex(materialSettings, "setMaterialLayer", index)
    }

    function setAnimation(index) {
        forwardIndex(animationSettings, "setAnimation", index)
    }

    function setSnapshot(index) {
        forwardIndex(snapshotSettings, "setSnapshot", index)
    }

    function expandSceneTreeItem(index) {
        forwardIndex(sceneTree, "expandItem", index)
    }

    // Panels take an index once they offer the function.
    function forwardIndex(panel, functionName, index) {
        if (panel && typeof panel[functionName] === "function")
            panel[functionName](index)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            color: "#eeeeee"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 2

                Repeater {
                    model: [
                        {"picture": "materials-library", "tip": "Materials Library"},
                        {"picture": "environment-maps-library", "tip": "Environment Maps Library"},
                        {"picture": "textures-library", "tip": "Textures Library"},
                        {"picture": "shapes-library", "tip": "Shapes Library"},
                        {"picture": "scene-tree", "tip": "Scene Tree"}
                    ]

                    ToolbarButton {
                        picture: modelData.picture
                        tip: modelData.tip
                        checked: leftTabView.currentIndex === index
                        onClicked: leftTabView.currentIndex = index
                    }
                }

                Item { Layout.fillWidth: true }

                Repeater {
                    model: [
                        {"picture": "selection", "tip": "Selection"},
                        {"picture": "translation", "tip": "Translation"},
                        {"picture": "rotation", "tip": "Rotation"},
                        {"picture": "scaling", "tip": "Scaling"},
                        {"picture": "move-camera-target", "tip": "Move camera target"},
                        {"picture": "create-callouts", "tip": "Create callouts"},
                        {"picture": "create-notes", "tip": "Create notes"}
                    ]

                    ToolbarButton {
                        picture: modelData.picture
                        tip: modelData.tip
                        enabled: sceneModel !== null
                        checked: presenter.gizmo === index
                        onClicked: presenter.gizmo = index
                    }
                }

                ToolbarButton {
                    picture: "fit-to-view"
                    tip: "Fit to view"
                    enabled: sceneModel !== null
                    onClicked: root.runFitToView()
                }

                ToolbarButton {
                    picture: "put-on-the-floor"
                    tip: "Put on the floor"
                    enabled: presenter.hasCommonNodeSelection
                    onClicked: presenter.putOnTheFloor()
                }

                ToolbarButton {
                    picture: "export-html"
                    tip: "Export HTML..."
                    enabled: sceneModel !== null
                    onClicked: root.runExport()
                }

                Item { Layout.fillWidth: true }

                Repeater {
                    model: [
                        {"picture": "node-parameters", "tip": "Node Parameters"},
                        {"picture": "scene-materials", "tip": "Scene Materials"},
                        {"picture": "camera", "tip": "Camera"},
                        {"picture": "scene-settings", "tip": "Scene Settings"},
                        {"picture": "animations", "tip": "Animations"},
                        {"picture": "snapshots", "tip": "Snapshots"}
                    ]

                    ToolbarButton {
                        picture: modelData.picture
                        tip: modelData.tip
                        checked: rightTabView.currentIndex === index
                        onClicked: rightTabView.currentIndex = index
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            PanelView {
                id: leftTabView

                objectName: "leftTabView"
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                framed: true
                currentIndex: 3
                onCurrentIndexChanged: presenter.onLeftTabActivated(currentIndex)

                CollectionView {
                    title: "Materials"
                    dataModel: materialsDataModel
                    treeModel: materialsTreeModel
                    placeholder: "qrc:/images/toolbar/materials-library.png"
                }

                CollectionView {
                    title: "Environment Maps"
                    dataModel: environmentsDataModel
                    treeModel: environmentsTreeModel
                    placeholder: "qrc:/images/toolbar/environment-maps-library.png"
                }

                CollectionView {
                    title: "Textures"
                    dataModel: texturesDataModel
                    treeModel: texturesTreeModel
                    placeholder: "qrc:/images/toolbar/textures-library.png"
                }

                CollectionView {
                    title: "Shapes"
                    dataModel: shapesDataModel
                    treeModel: shapesTreeModel
                    placeholder: "qrc:/images/toolbar/shapes-library.png"
                }

                SceneTree {
                    id: sceneTree

                    enabled: sceneTreePresenter !== null
                }
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: "#c8c8c8"
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                DocumentTabView {
                    id: mainTabView

                    objectName: "mainTabView"
                    anchors.fill: parent
                }

                AnimationTimeline {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 160
                    visible: sceneModel !== null && rightTabView.currentIndex === 4 && currentAnimation !== null
                }
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: "#c8c8c8"
            }

            PanelView {
                id: rightTabView

                objectName: "rightTabView"
                Layout.preferredWidth: 278
                Layout.fillHeight: true
                currentIndex: 0
                onCurrentIndexChanged: {
                    // A playing animation stops when the panel changes.
                    if (sceneModel !== null && sceneModel.animationEnabled)
                        sceneModel.animationEnabled.value = false
                    presenter.onRightTabActivated(currentIndex)
                }

                NodeSettings {
                    enabled: nodeModel !== null
                }

                MaterialSettings {
                    id: materialSettings

                    enabled: materialModel !== null
                }

                CameraSettings {
                    enabled: cameraModel !== null
                }

                SceneSettings {
                    enabled: sceneModel !== null
                }

                AnimationSettings {
                    id: animationSettings

                    enabled: animationsList !== null
                }

                SnapshotSettings {
                    id: snapshotSettings

                    enabled: snapshotsList !== null
                }
            }
        }
    }

    // The tool windows, closed until their root function opens them.
    FitToViewWindow { id: fitToViewWindow }
    EditNormalsWindow { id: editNormalsWindow }
    UVMappingWindow { id: uvMappingWindow }
    PivotParametersWindow { id: pivotParametersWindow }
    PolygonReductionWindow { id: polygonReductionWindow }
    LightmapWindow { id: lightmapWindow }
    ExportWindow { id: exportWindow }
    MetadataWindow { id: metadataWindow }
    ResourceManagerWindow { id: resourceManagerWindow }
    AppSettingsWindow { id: appSettingsWindow }
    EditScriptWindow { id: editScriptWindow }
    EditCalloutStyle { id: editCalloutStyle }
    EditStartupAnimations { id: editStartupAnimations }

    ProgressPopup {
        id: progressPopup

        objectName: "progressPopup"
    }

    UpdateCheckerPopup {
        id: updateCheckerPopup

        objectName: "updateCheckerPopup"
    }
}
