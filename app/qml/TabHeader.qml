import QtQuick 2.15
import QtQuick.Controls 2.15

// The header of one document tab: the title, elided with a tool tip, and a close button whose picture tells a
// modified document from a saved one. A press makes the tab current; dragging reports where the pointer is, so the
// bar can move the tab there.
TabButton {
    id: header

    // The page that holds the tab's viewport.
    property Item page: null
    // The presenter's undo state, read whenever it changes while this tab is the current one.
    property bool modified: false
    readonly property bool selected: TabBar.tabBar !== null && TabBar.tabBar.currentItem === header

    signal pressedHeader()
    // x in the coordinates of the row of headers.
    signal dragged(real x)
    signal closeClicked()

    // Implicit too: the bar lines its headers up by their implicit height.
    implicitWidth: 140
    implicitHeight: 25
    width: 140
    height: 25

    // The title is a file's name: shown as written, here and in the tool tip, whose shared attached instance would
    // take it for markup.
    ToolTip {
        id: titleTip

        text: header.text
        visible: header.hovered && header.text.length > 0
        delay: 500

        contentItem: Text {
            text: titleTip.text
            textFormat: Text.PlainText
            font: titleTip.font
            wrapMode: Text.Wrap
            color: titleTip.palette.toolTipText
        }
    }

    background: Rectangle {
        color: header.selected ? "#ffffff" : header.hovered ? "#ececec" : "#dcdcdc"
        border.color: "#c8c8c8"
    }

    contentItem: Item {
        Label {
            anchors.left: parent.left
            anchors.right: closeButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: header.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: header.selected ? "#202020" : "#505050"
        }

        Image {
            id: closeButton

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: "qrc:/images/tab-close/" + (header.modified ? "modified" : "plain")
                    + (header.selected ? "-selected" : "-unselected")
                    + (closeArea.pressed ? "-pressed" : closeArea.containsMouse ? "-hover" : "-normal") + ".png"

            MouseArea {
                id: closeArea

                anchors.fill: parent
                hoverEnabled: true
                onClicked: header.closeClicked()
            }
        }
    }

    // Below the close button, which keeps its own clicks; hover stays with the header for its tool tip.
    MouseArea {
        anchors.fill: parent
        z: -1
        preventStealing: true
        onPressed: header.pressedHeader()
        onPositionChanged: function(mouse) {
            header.dragged(header.mapToItem(header.parent, mouse.x, mouse.y).x)
        }
    }

    Connections {
        target: presenter

        function onUndoChanged() {
            if (header.selected)
                header.modified = presenter.undoEnabled
        }
    }
}
