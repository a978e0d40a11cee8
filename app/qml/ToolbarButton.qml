import QtQuick 2.15
import QtQuick.Controls 2.15

// A picture button of the toolbar; "checked" shows it selected and is bound by its user, never toggled by a click.
ToolButton {
    // The picture's name below ":/images/toolbar/".
    property string picture
    property string tip

    implicitWidth: 40
    implicitHeight: 40
    display: AbstractButton.IconOnly
    icon.source: "qrc:/images/toolbar/" + picture + ".png"
    icon.width: 32
    icon.height: 32
    // The pictures keep their own colours.
    icon.color: "transparent"
    focusPolicy: Qt.NoFocus
    ToolTip.text: tip
    ToolTip.visible: hovered
    ToolTip.delay: 500
}
