import QtQuick 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0

// The About box, in the dialogs' dark look. The dialog that shows it takes its title and size from here; the button
// asks the presenter to close it.
Rectangle {
    id: dialog

    property string title: "About Mivo"

    width: 400
    height: 220
    color: Theme.gWindowBackgroundColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        Title {
            text: "Mivo"
        }

        Label {
            objectName: "versionLabel"
            text: "Version " + presenter.version
        }

        Label {
            objectName: "copyrightLabel"
            text: "Copyright \u00a9 " + presenter.year
        }

        Item {
            Layout.fillHeight: true
        }

        Button {
            Layout.alignment: Qt.AlignRight
            text: "Close"
            onClicked: presenter.close()
        }
    }
}
