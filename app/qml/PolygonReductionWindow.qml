import QtQuick 2.15
import QtQuick.Layouts 1.15
import "params"

// The Optimize Geometry window: the reduction's options. The reduction starts as the window opens; OK waits for
// its ready().
ToolWindow {
    id: window

    // The run's tool, which tells when the reduced meshes are ready; a new run waits for its own.
    readonly property QtObject events: polygonReductionModel ? polygonReductionModel.events : null
    property bool ready: false

    // The proxy under the key; null while there is no run.
    function param(key) {
        return polygonReductionModel && polygonReductionModel[key] ? polygonReductionModel[key] : null
    }

    objectName: "PolygonReductionWindow"
    title: "Optimize Geometry"
    beginOperation: "beginPolygonReduction"
    acceptOperation: "acceptPolygonReduction"
    endOperation: "endPolygonReduction"
    okEnabled: window.ready

    onEventsChanged: ready = false

    Connections {
        target: window.events

        function onReady() { window.ready = true }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        ScalarParam {
            objectName: "levelOfDetail"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("levelOfDetail")
        }

        IntParam {
            objectName: "maxVertexCount"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("maxVertexCount")
        }
    }
}
