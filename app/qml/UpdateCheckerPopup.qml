import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The answer of the update check, following the presenter's status. As the main view loads it starts a check of
// its own unless one is under way; closing it leaves the presenter as it is.
Popup {
    id: popup

    // Read once: the program's own start-up check ends with the first read of presenter.updates.
    property QtObject updates: null
    readonly property string status: updates ? updates.status : "unknown"
    readonly property var titles: ({
        "checking": "Checking for Updates",
        "free": "Update Found",
        "none": "You Are Up To Date",
        "error": "Error Checking Updates"
    })

    anchors.centerIn: parent
    width: 400
    height: 250
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20

    onAboutToShow: presenter.beginUpdateChecker()
    onAboutToHide: presenter.endUpdateChecker()

    // A presenter without a checker (a test's) leaves the popup empty.
    Component.onCompleted: {
        updates = presenter.updates || null
        if (updates && updates.status === "unknown")
            updates.startChecking()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            objectName: "updateTitle"
            Layout.fillWidth: true
            text: popup.titles[popup.status] || ""
            font.pixelSize: 20
            elide: Text.ElideRight
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            visible: popup.status === "checking"

            ProgressBar {
                Layout.fillWidth: true
                indeterminate: true
            }

            Label {
                Layout.fillWidth: true
                text: "Please wait while we check for a newer version"
                wrapMode: Text.WordWrap
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            visible: popup.status === "free"

            // The version is the server's text.
            Label {
                Layout.fillWidth: true
                text: popup.updates ? "%1 %2 is available".arg(popup.updates.appName).arg(popup.updates.versionNew) : ""
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.WordWrap
            }

            Label {
                Layout.fillWidth: true
                text: popup.updates ? "Your version is " + popup.updates.versionCurrent : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
            }

            Label {
                Layout.fillWidth: true
                text: "Would you like to see details of this version?"
                wrapMode: Text.WordWrap
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            visible: popup.status === "none"

            Label {
                text: "Congratulations!"
                font.bold: true
            }

            Label {
                Layout.fillWidth: true
                text: popup.updates ? "You're using the latest version of %1".arg(popup.updates.appName) : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
            }
        }

        Label {
            Layout.fillWidth: true
            visible: popup.status === "error"
            text: popup.updates ? popup.updates.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            Button {
                text: "Cancel"
                visible: popup.status === "checking"
                onClicked: popup.close()
            }

            Button {
                objectName: "yesButton"
                text: "Yes"
                // Tab then reaches "Later".
                focus: true
                visible: popup.status === "free"
                // The service's link was checked to be a web page.
                onClicked: {
                    Qt.openUrlExternally(popup.updates.urlUpdate)
                    popup.close()
                }
            }

            Button {
                objectName: "laterButton"
                text: "Later"
                visible: popup.status === "free"
                onClicked: {
                    popup.updates.later()
                    popup.close()
                }
            }

            Button {
                text: "OK"
                visible: popup.status === "none"
                onClicked: popup.close()
            }

            Button {
                text: "Close"
                visible: popup.status === "error"
                onClicked: popup.close()
            }
        }
    }
}
