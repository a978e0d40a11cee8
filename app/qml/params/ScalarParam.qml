import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// A number editor and a slider over the range of a ScalarParamProxy, with the texture's button when the parameter
// has a texture slot.
ParamRow {
    id: param

    ParamTextField {
        objectName: "editor"
        shown: param.proxy ? param.proxy.value : "0"
        onCommitted: param.write(text)
    }

    Slider {
        id: slider

        objectName: "slider"
        Layout.fillWidth: true
        from: param.proxy ? param.proxy.min : 0
        to: param.proxy ? param.proxy.max : 1
        value: param.proxy ? Number(param.proxy.value) : 0

        onMoved: {
            param.write(value.toFixed(param.proxy.precision))
            value = Qt.binding(function() { return param.proxy ? Number(param.proxy.value) : 0 })
        }

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 80
            implicitHeight: 4
            width: slider.availableWidth
            height: implicitHeight
            radius: 2
            color: Scrimo.Theme.gProgressBarBackgroundEnabled

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: slider.enabled ? Scrimo.Theme.gProgressBarActiveColor : Scrimo.Theme.gLabelColorDisabled
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 12
            implicitHeight: 12
            radius: 6
            color: slider.pressed ? Scrimo.Theme.gButtonColorPressedFocused : Scrimo.Theme.gLabelColorEnabled
        }
    }

    TextureButton {
        proxy: param.proxy
    }
}
