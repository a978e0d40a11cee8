import QtQuick 2.15
import QtQuick.Layouts 1.15
import "params"

// The Generate UV Mapping window: the UV tool's options, previewed on the scene as they change.
ToolWindow {
    id: window

    // The proxy under the key; null while there is no run.
    function param(key) {
        return uvMappingModel && uvMappingModel[key] ? uvMappingModel[key] : null
    }

    objectName: "UVMappingWindow"
    title: "Generate UV Mapping"
    beginOperation: "beginUVMapping"
    acceptOperation: "acceptUVMapping"
    endOperation: "endUVMapping"
    height: 360

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        EnumParam {
            objectName: "mapping"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("mapping")
        }

        EnumParam {
            objectName: "fitTo"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("fitTo")
        }

        EnumParam {
            objectName: "uvSet"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("uvSet")
        }

        BoolParam {
            objectName: "flipU"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("flipU")
        }

        BoolParam {
            objectName: "flipV"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("flipV")
        }

        BoolParam {
            objectName: "normalize"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("normalize")
        }

        Vec3Param {
            objectName: "scale"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("scale")
        }

        Vec2Param {
            objectName: "repeat"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("repeat")
        }
    }
}
