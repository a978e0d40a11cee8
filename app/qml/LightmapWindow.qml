import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The lightmap window: the bake's options; Compute starts the bake and Stop cancels it. The baker's signals, heard
// through the run's "events", drive the progress bar and its stage, enable OK once the bake is ready, and list the
// heaviest meshes when the lightmap cannot hold the scene.
ToolWindow {
    id: window

    // The run's baker; a new run starts from nothing.
    readonly property QtObject events: lightmapModel ? lightmapModel.events : null
    property bool ready: false
    property real progress: 0
    property string stage: ""
    property var heaviestMeshes: []

    // The proxy under the key; null while there is no run.
    function param(key) {
        return lightmapModel && lightmapModel[key] ? lightmapModel[key] : null
    }

    function stageText(stageIndex) {
        if (stageIndex === 0)
            return "Charts"
        if (stageIndex === 1)
            return "Main lightmap"
        return "Snapshot %1".arg(stageIndex - 1)
    }

    objectName: "LightmapWindow"
    title: "Lightmap"
    beginOperation: "beginLightmap"
    acceptOperation: "acceptLightmap"
    endOperation: "endLightmap"
    // Wide enough for Compute and Stop beside OK and Cancel.
    width: 450
    height: 300
    okEnabled: window.ready

    onEventsChanged: {
        ready = false
        progress = 0
        stage = ""
        heaviestMeshes = []
    }

    extraButtons: [
        Button {
            objectName: "computeButton"
            text: "Compute"
            onClicked: {
                window.ready = false
                window.heaviestMeshes = []
                presenter.computeLightmap()
            }
        },
        Button {
            objectName: "stopButton"
            text: "Stop"
            onClicked: presenter.stopLightmap()
        }
    ]

    Connections {
        target: window.events

        function onProgress(stage, progress) {
            window.stage = window.stageText(stage)
            window.progress = progress
        }
        function onReady() { window.ready = true }
        function onFailed(heaviestMeshes) { window.heaviestMeshes = heaviestMeshes }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        EnumParam {
            objectName: "resolution"
            Layout.fillWidth: true
            proxy: window.param("resolution")
        }

        EnumParam {
            objectName: "quality"
            Layout.fillWidth: true
            proxy: window.param("quality")
        }

        Scrimo.Label {
            objectName: "stage"
            Layout.fillWidth: true
            text: window.stage
            textFormat: Text.PlainText
        }

        Scrimo.ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: window.progress
        }

        Scrimo.Label {
            objectName: "failure"
            Layout.fillWidth: true
            visible: window.heaviestMeshes.length > 0
            text: "The lightmap cannot hold the scene. The heaviest meshes:"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
        }

        ListView {
            objectName: "failureList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: window.heaviestMeshes

            delegate: Scrimo.Label {
                text: modelData
                textFormat: Text.PlainText
            }
        }
    }
}
