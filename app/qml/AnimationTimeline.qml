import QtQuick 2.15

PanelStandIn {
    title: "Animation Timeline"

    // It lies over the viewport.
    Rectangle {
        anchors.fill: parent
        z: -1
        color: "#f4f4f4"
        border.color: "#c8c8c8"
    }
}
