import QtQuick 2.15

PanelStandIn {
    title: "Node Parameters"
}
