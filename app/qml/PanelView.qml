import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A side panel: one page at a time, chosen by index, without a tab bar (the toolbar and the View menu switch
// pages). With a frame, the frame shows the current page's title, grey while that page is disabled.
Item {
    id: view

    property int currentIndex: 0
    property bool framed: false
    readonly property int count: pages.count
    readonly property Item currentPage: currentIndex >= 0 && currentIndex < pages.children.length
                                        ? pages.children[currentIndex] : null
    default property alias content: pages.data

    Rectangle {
        id: frame

        visible: view.framed
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? 28 : 0
        color: "#e6e6e6"

        Label {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: view.currentPage && view.currentPage.title !== undefined ? view.currentPage.title : ""
            color: view.currentPage && view.currentPage.enabled ? "#202020" : "#a0a0a0"
            font.bold: true
        }
    }

    StackLayout {
        id: pages

        anchors.top: frame.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: view.currentIndex
    }
}
