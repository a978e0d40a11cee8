import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The selected node's parameters over "nodeModel": the node's own, then its kind's under the map's "propTitle", then
// its tap action. One control per key, whatever the kind: a key the map lacks shows nothing.
Item {
    id: panel

    property string title: "Node Parameters"
    // Empty for a kind without a group title.
    readonly property string propertiesTitle: nodeModel && nodeModel.propTitle ? nodeModel.propTitle : ""

    // The proxy under the key; null while there is no map or the map lacks the key.
    function param(key) {
        return nodeModel && nodeModel[key] ? nodeModel[key] : null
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

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 10
            y: 10
            width: parent.width - 20
            spacing: 4

            Scrimo.Title {
                text: "Node"
            }
            StringParam {
                objectName: "name"
                Layout.fillWidth: true
                proxy: panel.param("name")
            }
            Vec3Param {
                objectName: "position"
                Layout.fillWidth: true
                proxy: panel.param("position")
            }
            Vec3Param {
                objectName: "rotation"
                Layout.fillWidth: true
                proxy: panel.param("rotation")
            }
            Vec3Param {
                objectName: "scale"
                Layout.fillWidth: true
                proxy: panel.param("scale")
            }

            Scrimo.Title {
                text: panel.propertiesTitle
                visible: panel.propertiesTitle !== ""
            }
            IntParam {
                objectName: "renderingPriority"
                Layout.fillWidth: true
                proxy: panel.param("renderingPriority")
            }
            BoolParam {
                objectName: "lightmap"
                Layout.fillWidth: true
                proxy: panel.param("lightmap")
            }
            BoolParam {
                objectName: "shadow"
                Layout.fillWidth: true
                proxy: panel.param("shadow")
            }
            ScalarParam {
                objectName: "decalScale"
                Layout.fillWidth: true
                proxy: panel.param("decalScale")
            }
            ScalarParam {
                objectName: "decalAngle"
                Layout.fillWidth: true
                proxy: panel.param("decalAngle")
            }
            ScalarParam {
                objectName: "decalOffset"
                Layout.fillWidth: true
                proxy: panel.param("decalOffset")
            }
            ScalarParam {
                objectName: "decalLOD"
                Layout.fillWidth: true
                proxy: panel.param("decalLOD")
            }
            BoolParam {
                objectName: "decalDoubleSided"
                Layout.fillWidth: true
                proxy: panel.param("decalDoubleSided")
            }
            EnumParam {
                objectName: "calloutType"
                Layout.fillWidth: true
                proxy: panel.param("calloutType")
            }
            ColorParam {
                objectName: "calloutImage"
                Layout.fillWidth: true
                proxy: panel.param("calloutImage")
            }
            StringParam {
                objectName: "calloutText"
                Layout.fillWidth: true
                proxy: panel.param("calloutText")
            }
            EnumParam {
                objectName: "calloutStyle"
                Layout.fillWidth: true
                proxy: panel.param("calloutStyle")
            }
            Vec2Param {
                objectName: "calloutOffset2D"
                Layout.fillWidth: true
                proxy: panel.param("calloutOffset2D")
            }
            Vec2Param {
                objectName: "calloutAnchor"
                Layout.fillWidth: true
                proxy: panel.param("calloutAnchor")
            }
            ScalarParam {
                objectName: "calloutScale"
                Layout.fillWidth: true
                proxy: panel.param("calloutScale")
            }
            ScalarParam {
                objectName: "visibilityAngle"
                Layout.fillWidth: true
                proxy: panel.param("visibilityAngle")
            }
            ScalarParam {
                objectName: "visibilityDistance"
                Layout.fillWidth: true
                proxy: panel.param("visibilityDistance")
            }
            BoolParam {
                objectName: "fixedSize"
                Layout.fillWidth: true
                proxy: panel.param("fixedSize")
            }
            FileNameParam {
                objectName: "imageFileName"
                Layout.fillWidth: true
                proxy: panel.param("imageFileName")
            }
            Vec2Param {
                objectName: "imagePosition"
                Layout.fillWidth: true
                proxy: panel.param("imagePosition")
            }
            ScalarParam {
                objectName: "imageScale"
                Layout.fillWidth: true
                proxy: panel.param("imageScale")
            }
            ScalarParam {
                objectName: "imageAngle"
                Layout.fillWidth: true
                proxy: panel.param("imageAngle")
            }
            BoolParam {
                objectName: "imageResizeWithViewport"
                Layout.fillWidth: true
                proxy: panel.param("imageResizeWithViewport")
            }
            BoolParam {
                objectName: "imageSendToBack"
                Layout.fillWidth: true
                proxy: panel.param("imageSendToBack")
            }

            Scrimo.Title {
                text: "Tap action"
                visible: panel.param("tapActionType") !== null
            }
            EnumParam {
                objectName: "tapActionType"
                Layout.fillWidth: true
                proxy: panel.param("tapActionType")
            }
            EnumParam {
                objectName: "tapActionSnapshot"
                Layout.fillWidth: true
                proxy: panel.param("tapActionSnapshot")
            }
            StringParam {
                objectName: "tapActionURL"
                Layout.fillWidth: true
                proxy: panel.param("tapActionURL")
            }
            StringParam {
                objectName: "tapActionLinkTarget"
                Layout.fillWidth: true
                proxy: panel.param("tapActionLinkTarget")
            }
            EnumParam {
                objectName: "tapActionMaterial"
                Layout.fillWidth: true
                proxy: panel.param("tapActionMaterial")
            }
            EnumParam {
                objectName: "tapActionTexture"
                Layout.fillWidth: true
                proxy: panel.param("tapActionTexture")
            }

            Scrimo.Button {
                objectName: "metadata"
                text: "Metadata..."
                enabled: presenter.canOpenMetadataEditor === true
                onClicked: panel.callRoot("runMetadataEditor", -1)
            }
        }
    }
}
