import QtQuick 2.15
import Scrimo 1.0 as Scrimo

// Opens the texture dialog of a colour or scalar proxy; shown only while the proxy has a texture.
Scrimo.Button {
    id: button

    property QtObject proxy: null
    // Made on the first click, a child of the button.
    property var dialog: null

    objectName: "textureButton"
    visible: proxy !== null && proxy.texture !== undefined
    text: "Map"
    leftPadding: 8
    rightPadding: 8

    onClicked: {
        if (!dialog) {
            // Made from its file when asked for: the dialog's own scalar controls hold this button.
            var component = Qt.createComponent(Qt.resolvedUrl("TextureDialog.qml"))
            dialog = component.createObject(button, { proxy: button.proxy })
        }
        dialog.show()
        dialog.raise()
    }
}
