import QtQuick 2.15
import MaterialPreviewItem 1.0

PanelStandIn {
    id: panel

    title: "Scene Materials"

    MaterialPreviewItem {
        anchors.top: parent.top
        anchors.topMargin: 40
        width: panel.width
        height: width
    }
}
