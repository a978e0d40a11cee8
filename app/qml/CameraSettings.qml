import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The current tab's camera, one control per entry of "cameraModel" but the projection, the gamma and the
// depth-of-field entries, which the map carries all the same.
Item {
    id: panel

    property string title: "Camera"

    // The proxy under the key; null while there is no map or the map lacks the key.
    function param(key) {
        return cameraModel && cameraModel[key] ? cameraModel[key] : null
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
                text: "View"
            }
            Vec3Param {
                objectName: "target"
                Layout.fillWidth: true
                proxy: panel.param("target")
            }
            ScalarParam {
                objectName: "distance"
                Layout.fillWidth: true
                proxy: panel.param("distance")
            }
            ScalarParam {
                objectName: "yaw"
                Layout.fillWidth: true
                proxy: panel.param("yaw")
            }
            ScalarParam {
                objectName: "pitch"
                Layout.fillWidth: true
                proxy: panel.param("pitch")
            }
            ScalarParam {
                objectName: "roll"
                Layout.fillWidth: true
                proxy: panel.param("roll")
            }
            ScalarParam {
                objectName: "fov"
                Layout.fillWidth: true
                proxy: panel.param("fov")
            }
            ScalarParam {
                objectName: "aspect"
                Layout.fillWidth: true
                proxy: panel.param("aspect")
            }
            ScalarParam {
                objectName: "nearZ"
                Layout.fillWidth: true
                proxy: panel.param("nearZ")
            }
            ScalarParam {
                objectName: "farZ"
                Layout.fillWidth: true
                proxy: panel.param("farZ")
            }
            ScalarParam {
                objectName: "sensitivity"
                Layout.fillWidth: true
                proxy: panel.param("sensitivity")
            }

            Scrimo.Title {
                text: "Navigation"
            }
            BoolParam {
                objectName: "rotationEnabled"
                Layout.fillWidth: true
                proxy: panel.param("rotationEnabled")
            }
            BoolParam {
                objectName: "zoomEnabled"
                Layout.fillWidth: true
                proxy: panel.param("zoomEnabled")
            }
            BoolParam {
                objectName: "panEnabled"
                Layout.fillWidth: true
                proxy: panel.param("panEnabled")
            }
            ScalarParam {
                objectName: "minDistance"
                Layout.fillWidth: true
                proxy: panel.param("minDistance")
            }
            ScalarParam {
                objectName: "maxDistance"
                Layout.fillWidth: true
                proxy: panel.param("maxDistance")
            }
            ScalarParam {
                objectName: "minYaw"
                Layout.fillWidth: true
                proxy: panel.param("minYaw")
            }
            ScalarParam {
                objectName: "maxYaw"
                Layout.fillWidth: true
                proxy: panel.param("maxYaw")
            }
            ScalarParam {
                objectName: "minPitch"
                Layout.fillWidth: true
                proxy: panel.param("minPitch")
            }
            ScalarParam {
                objectName: "maxPitch"
                Layout.fillWidth: true
                proxy: panel.param("maxPitch")
            }

            Scrimo.Title {
                text: "Idle animation"
            }
            BoolParam {
                objectName: "idleAnim"
                Layout.fillWidth: true
                proxy: panel.param("idleAnim")
            }
            ScalarParam {
                objectName: "idleAnimDelay"
                Layout.fillWidth: true
                proxy: panel.param("idleAnimDelay")
            }
            ScalarParam {
                objectName: "idleAnimSpeed"
                Layout.fillWidth: true
                proxy: panel.param("idleAnimSpeed")
            }
        }
    }
}
