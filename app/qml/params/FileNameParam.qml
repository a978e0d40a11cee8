import QtQuick 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// A path editor over a FileNameParamProxy, with a button that asks for the file in the open-file dialog.
ParamRow {
    id: param

    ParamTextField {
        objectName: "editor"
        Layout.fillWidth: true
        shown: param.proxy ? param.proxy.value : ""
        onCommitted: param.write(text)
    }

    Scrimo.Button {
        objectName: "browseButton"
        text: "..."
        leftPadding: 8
        rightPadding: 8
        onClicked: param.proxy.openFileDialog()
    }
}
