import QtQuick 2.15
import QtQuick.Layouts 1.15

// A one-line text editor over a StringParamProxy.
ParamRow {
    id: param

    ParamTextField {
        objectName: "editor"
        Layout.fillWidth: true
        shown: param.proxy ? param.proxy.value : ""
        onCommitted: param.write(text)
    }
}
