import QtQuick 2.15
import QtQuick.Layouts 1.15

// A whole-number editor over an IntegerParamProxy; the parameter clamps to its range.
ParamRow {
    id: param

    ParamTextField {
        objectName: "editor"
        Layout.fillWidth: true
        shown: param.proxy ? param.proxy.value : "0"
        validator: IntValidator {}
        onCommitted: param.write(text)
    }
}
