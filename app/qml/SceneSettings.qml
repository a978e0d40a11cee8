import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The document-wide settings of the current tab, one control per entry of "sceneModel". The animation entries
// stay for the timeline.
Item {
    id: panel

    property string title: "Scene Settings"

    // The proxy under the key; null while there is no map or the map lacks the key.
    function param(key) {
        return sceneModel && sceneModel[key] ? sceneModel[key] : null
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
                text: "Background"
            }
            EnumParam {
                objectName: "bgMode"
                Layout.fillWidth: true
                proxy: panel.param("bgMode")
            }
            ColorParam {
                objectName: "bgColor"
                Layout.fillWidth: true
                proxy: panel.param("bgColor")
            }
            ColorParam {
                objectName: "bgColor2"
                Layout.fillWidth: true
                proxy: panel.param("bgColor2")
            }
            ScalarParam {
                objectName: "bgBlur"
                Layout.fillWidth: true
                proxy: panel.param("bgBlur")
            }

            Scrimo.Title {
                text: "Environment"
            }
            ColorParam {
                objectName: "envColor"
                Layout.fillWidth: true
                proxy: panel.param("envColor")
            }
            ScalarParam {
                objectName: "envIntensity"
                Layout.fillWidth: true
                proxy: panel.param("envIntensity")
            }
            ScalarParam {
                objectName: "envSize"
                Layout.fillWidth: true
                proxy: panel.param("envSize")
            }
            ScalarParam {
                objectName: "envBlur"
                Layout.fillWidth: true
                proxy: panel.param("envBlur")
            }
            ScalarParam {
                objectName: "envVerticalOffset"
                Layout.fillWidth: true
                proxy: panel.param("envVerticalOffset")
            }
            ScalarParam {
                objectName: "envHorizontalRotation"
                Layout.fillWidth: true
                proxy: panel.param("envHorizontalRotation")
            }
            ScalarParam {
                objectName: "envVerticalRotation"
                Layout.fillWidth: true
                proxy: panel.param("envVerticalRotation")
            }

            Scrimo.Title {
                text: "Floor"
            }
            BoolParam {
                objectName: "floorEnabled"
                Layout.fillWidth: true
                proxy: panel.param("floorEnabled")
            }
            BoolParam {
                objectName: "floorObstacleEnabled"
                Layout.fillWidth: true
                proxy: panel.param("floorObstacleEnabled")
            }
            BoolParam {
                objectName: "bgFloorEnabled"
                Layout.fillWidth: true
                proxy: panel.param("bgFloorEnabled")
            }
            ScalarParam {
                objectName: "bgFloorScale"
                Layout.fillWidth: true
                proxy: panel.param("bgFloorScale")
            }
            ScalarParam {
                objectName: "shadowLevel"
                Layout.fillWidth: true
                proxy: panel.param("shadowLevel")
            }

            Scrimo.Title {
                text: "Lightmap"
            }
            BoolParam {
                objectName: "lightmapEnabled"
                Layout.fillWidth: true
                proxy: panel.param("lightmapEnabled")
            }

            Scrimo.Title {
                text: "Glow"
            }
            BoolParam {
                objectName: "glowEnabled"
                Layout.fillWidth: true
                proxy: panel.param("glowEnabled")
            }
            ScalarParam {
                objectName: "glowLevel"
                Layout.fillWidth: true
                proxy: panel.param("glowLevel")
            }
            ScalarParam {
                objectName: "glowThreshold"
                Layout.fillWidth: true
                proxy: panel.param("glowThreshold")
            }

            Scrimo.Title {
                text: "Start"
            }
            EnumParam {
                objectName: "startSnapshot"
                Layout.fillWidth: true
                proxy: panel.param("startSnapshot")
            }
            ScalarParam {
                objectName: "snapshotDelay"
                Layout.fillWidth: true
                proxy: panel.param("snapshotDelay")
            }

            Scrimo.Button {
                objectName: "startupAnimations"
                text: "Start-up Animations..."
                onClicked: panel.callRoot("runStartupAnimationsEditor", -1)
            }
        }
    }
}
