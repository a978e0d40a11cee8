import QtQuick 2.15
import QtQuick.Controls 2.15
import Scrimo 1.0 as Scrimo

// A check box over a BooleanParamProxy.
ParamRow {
    id: param

    CheckBox {
        id: box

        objectName: "editor"
        checked: param.proxy ? param.proxy.value : false
        padding: 2

        onToggled: {
            param.write(checked)
            checked = Qt.binding(function() { return param.proxy ? param.proxy.value : false })
        }

        indicator: Rectangle {
            x: box.leftPadding
            y: box.topPadding + (box.availableHeight - height) / 2
            implicitWidth: 16
            implicitHeight: 16
            radius: 2
            border.width: 1
            border.color: box.activeFocus ? Scrimo.Theme.gButtonBorderColorFocused
                                          : Scrimo.Theme.gButtonBorderColorEnabled
            color: Scrimo.Theme.gTextAreaBackgroundEnabled

            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 1
                visible: box.checked
                color: box.enabled ? Scrimo.Theme.gSelectionBackgroundColor : Scrimo.Theme.gLabelColorDisabled
            }
        }
    }
}
