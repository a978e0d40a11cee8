import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import Scrimo 1.0 as Scrimo
import "."

// The settings and the preview of the texture of a colour or scalar proxy. Copy keeps its settings for another
// texture's dialog, whose Paste applies them there (setTexture), each as that texture's own edits.
Window {
    id: dialog

    // The colour or scalar proxy; its `texture` map holds the texture proxy and one proxy per setting.
    property QtObject proxy: null
    readonly property var map: proxy && proxy.texture !== undefined ? proxy.texture : null

    title: map ? map.title : ""
    flags: Qt.Dialog
    width: 420
    height: 700
    color: Scrimo.Theme.gWindowBackgroundColor

    ScrollView {
        anchors.fill: parent
        anchors.margins: 10
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 4

            Image {
                objectName: "preview"
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                fillMode: Image.PreserveAspectFit
                source: dialog.map ? dialog.map.texture.preview : ""
            }

            BoolParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.enabled : null }
            FileNameParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.fileName : null }
            BoolParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.normalMap : null }
            BoolParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.invert : null }
            EnumParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.mapping : null }
            EnumParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.filtering : null }
            Vec2Param { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.repeat : null }
            Vec2Param { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.offset : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.rotation : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.cropLeft : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.cropTop : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.cropRight : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.cropBottom : null }
            EnumParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.wrapX : null }
            EnumParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.wrapY : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.brightness : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.contrast : null }
            ScalarParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.gamma : null }
            EnumParam { Layout.fillWidth: true; proxy: dialog.map ? dialog.map.channel : null }

            RowLayout {
                Layout.topMargin: 10
                spacing: 6

                Scrimo.Button {
                    objectName: "copyButton"
                    text: "Copy"
                    enabled: dialog.map !== null
                    onClicked: TextureClipboard.texture = dialog.map
                }

                Scrimo.Button {
                    objectName: "pasteButton"
                    text: "Paste"
                    enabled: dialog.map !== null && TextureClipboard.texture !== null
                    onClicked: dialog.proxy.setTexture(TextureClipboard.texture)
                }

                Item { Layout.fillWidth: true }

                Scrimo.Button {
                    objectName: "closeButton"
                    text: "Close"
                    onClicked: dialog.close()
                }
            }
        }
    }
}
