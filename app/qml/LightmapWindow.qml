import QtQuick 2.15
import QtQuick.Controls 2.15

// The lightmap window's frame: Compute starts the bake, Stop cancels it; its presenter fills the rest.
ToolWindow {
    objectName: "LightmapWindow"
    title: "Lightmap"
    beginOperation: "beginLightmap"
    acceptOperation: "acceptLightmap"
    endOperation: "endLightmap"

    extraButtons: [
        Button {
            objectName: "computeButton"
            text: "Compute"
            onClicked: presenter.computeLightmap()
        },
        Button {
            objectName: "stopButton"
            text: "Stop"
            onClicked: presenter.stopLightmap()
        }
    ]
}
