import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// A list of options over an EnumParamProxy.
ParamRow {
    id: param

    ComboBox {
        id: box

        objectName: "editor"
        Layout.fillWidth: true
        model: param.proxy ? param.proxy.model : []
        currentIndex: param.proxy ? param.proxy.value : -1
        font: Scrimo.Theme.controlFont(Scrimo.Theme.gLabelFont)

        onActivated: {
            param.write(index)
            currentIndex = Qt.binding(function() { return param.proxy ? param.proxy.value : -1 })
        }

        contentItem: Text {
            leftPadding: 6
            text: box.displayText
            textFormat: Text.PlainText
            font: box.font
            color: box.enabled ? Scrimo.Theme.gTextAreaColorEnabled : Scrimo.Theme.gTextAreaColorDisabled
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 24
            radius: 2
            border.width: 1
            border.color: box.activeFocus ? Scrimo.Theme.gButtonBorderColorFocused
                                          : Scrimo.Theme.gButtonBorderColorEnabled
            color: box.enabled ? Scrimo.Theme.gButtonColorEnabled : Scrimo.Theme.gButtonColorDisabled
        }
    }
}
