import QtQuick 2.15
import QtQuick.Controls 2.15

// What a panel shows until its presenter is built: its title, which the panel view's frame reads too.
Item {
    id: panel

    property string title

    Label {
        id: titleLabel

        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        text: panel.title
    }
}
