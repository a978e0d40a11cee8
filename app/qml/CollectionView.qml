import QtQuick 2.15

// A library collection: its files and its folder tree. The title names the collection.
PanelStandIn {
    property var dataModel: null
    property var treeModel: null
}
