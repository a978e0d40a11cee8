import QtQuick 2.15
import QtQuick.Layouts 1.15
import "params"

// The Edit Normals window: the normals tool's options, previewed on the scene as they change.
ToolWindow {
    id: window

    // The proxy under the key; null while there is no run.
    function param(key) {
        return editNormalsModel && editNormalsModel[key] ? editNormalsModel[key] : null
    }

    objectName: "EditNormalsWindow"
    title: "Edit Normals"
    beginOperation: "beginEditNormals"
    acceptOperation: "acceptEditNormals"
    endOperation: "endEditNormals"
    height: 280

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        BoolParam {
            objectName: "calculateNormals"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("calculateNormals")
        }

        EnumParam {
            objectName: "makeEdges"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("makeEdges")
        }

        ScalarParam {
            objectName: "maxSoftAngle"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("maxSoftAngle")
        }

        BoolParam {
            objectName: "flipNormals"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("flipNormals")
        }

        BoolParam {
            objectName: "flipFacing"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("flipFacing")
        }
    }
}
