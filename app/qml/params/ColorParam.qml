import QtQuick 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// A colour swatch and its "#rrggbb" text (with alpha "#aarrggbb") over a ColorParamProxy, with the texture's button
// when the parameter has a texture slot. The text takes any colour name as well.
ParamRow {
    id: param

    Rectangle {
        objectName: "swatch"
        implicitWidth: 24
        implicitHeight: 24
        radius: 2
        border.width: 1
        border.color: Scrimo.Theme.gButtonBorderColorEnabled
        color: param.proxy ? param.proxy.value : "transparent"
    }

    ParamTextField {
        objectName: "editor"
        Layout.fillWidth: true
        shown: param.proxy ? String(param.proxy.value) : ""
        onCommitted: param.write(text)
    }

    TextureButton {
        proxy: param.proxy
    }
}
