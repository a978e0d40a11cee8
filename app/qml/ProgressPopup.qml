import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The progress of a long operation over the dimmed view; only the program closes it.
Popup {
    id: popup

    property alias title: titleLabel.text
    // From 0 to 1.
    property alias value: progressBar.value

    anchors.centerIn: parent
    width: 400
    height: 80
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            id: titleLabel

            Layout.fillWidth: true
            elide: Text.ElideRight
        }

        ProgressBar {
            id: progressBar

            Layout.fillWidth: true
            from: 0
            to: 1
        }
    }
}
