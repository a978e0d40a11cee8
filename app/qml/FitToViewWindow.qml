import QtQuick 2.15
import QtQuick.Layouts 1.15
import "params"

// The Fit to View window: the framing tool's options, which frame the camera anew as they change.
ToolWindow {
    id: window

    // The proxy under the key; null while there is no run.
    function param(key) {
        return fitToViewModel && fitToViewModel[key] ? fitToViewModel[key] : null
    }

    objectName: "FitToViewWindow"
    title: "Fit to View"
    beginOperation: "beginFitToView"
    acceptOperation: "acceptFitToView"
    endOperation: "endFitToView"

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        BoolParam {
            objectName: "justSelectedObjects"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("justSelectedObjects")
        }

        BoolParam {
            objectName: "includingChildrenObjects"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("includingChildrenObjects")
        }

        BoolParam {
            objectName: "keepAspect"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("keepAspect")
        }

        ScalarParam {
            objectName: "padding"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("padding")
        }
    }
}
