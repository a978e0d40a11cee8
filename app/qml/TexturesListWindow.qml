import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import Scrimo 1.0 as Scrimo

// The textures the export never downscales: one check box per texture file of the scene. OK hands the choice to
// the export presenter; Cancel leaves its list as it was.
Window {
    id: window

    function open() {
        if (exportPresenter)
            exportPresenter.prepareTexturesList()
        show()
        raise()
    }

    objectName: "TexturesListWindow"
    title: "Textures White List"
    flags: Qt.Dialog
    modality: Qt.WindowModal
    width: 420
    height: 480
    color: Scrimo.Theme.gWindowBackgroundColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        ListView {
            objectName: "textureList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: exportTextures ? exportTextures : []

            delegate: RowLayout {
                width: ListView.view.width
                spacing: 8

                CheckBox {
                    checked: modelData.selected
                    onToggled: {
                        modelData.selected = checked
                        checked = Qt.binding(function() { return modelData.selected })
                    }
                }
                Image {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: modelData.preview
                }
                Scrimo.Label {
                    Layout.fillWidth: true
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight

                    MouseArea {
                        id: hover

                        anchors.fill: parent
                        hoverEnabled: true
                    }
                    ToolTip.visible: hover.containsMouse
                    ToolTip.text: modelData.path
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Item { Layout.fillWidth: true }

            Scrimo.Button {
                objectName: "texturesOkButton"
                text: "OK"
                onClicked: {
                    if (exportPresenter)
                        exportPresenter.acceptTexturesList()
                    window.close()
                }
            }
            Scrimo.Button {
                objectName: "texturesCancelButton"
                text: "Cancel"
                onClicked: window.close()
            }
        }
    }
}
