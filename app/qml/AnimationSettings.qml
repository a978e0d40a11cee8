import QtQuick 2.15

PanelStandIn {
    title: "Animations"
}
