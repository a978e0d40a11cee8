import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The Export HTML window: destination, page template, options, the run's progress and its result. Its own Back,
// Next, Done and Cancel replace the frame's buttons; closing it, however it comes, ends the presenter, which then
// stores the settings unless the run was cancelled or failed. The cloud pages follow the window's own; the first
// page offers only Server and Disk, so nothing leads to them.
ToolWindow {
    id: window

    readonly property int pageDestination: 0
    readonly property int pageTemplates: 1
    readonly property int pageOptions: 2
    readonly property int pageExporting: 3
    readonly property int pageDone: 4
    readonly property int pageCloudWarning: 5
    readonly property int pageCloudTerms: 6
    readonly property int pageCloudOptions: 7
    readonly property int pageCloudExporting: 8
    readonly property int pageCloudUploading: 9
    readonly property int pageCloudDone: 10

    property int page: pageDestination
    property bool forServer: false
    readonly property bool cloud: page >= pageCloudWarning
    readonly property bool exporting: page === pageExporting || page === pageCloudExporting
                                      || page === pageCloudUploading
    readonly property bool ended: page === pageDone || page === pageCloudDone
    // The pages with Back and Next.
    readonly property bool backPage: page === pageTemplates || page === pageOptions || page === pageCloudTerms
                                     || page === pageCloudOptions
    readonly property bool nextPage: page <= pageOptions || (page >= pageCloudWarning && page <= pageCloudOptions)

    function param(key) {
        return exportParams ? exportParams[key] : null
    }

    function next() {
        if (page === pageCloudOptions) {
            page = pageCloudExporting
            if (exportPresenter)
                exportPresenter.doCloudExport()
            else
                Qt.callLater(window.close)
            return
        }
        if (page === pageOptions) {
            page = pageExporting
            if (!exportPresenter || !exportPresenter.doExport(forServer, templateList.currentIndex))
                Qt.callLater(window.close)
            return
        }
        page = page + 1
    }

    function cancel() {
        if (exportPresenter)
            exportPresenter.cancelExport()
        else
            close()
    }

    objectName: "ExportWindow"
    title: "Export HTML"
    beginOperation: "beginExport"
    acceptOperation: ""
    endOperation: "endExport"
    frameButtons: false
    width: 640
    height: 480
    minimumWidth: 640
    minimumHeight: 480
    maximumWidth: 640
    maximumHeight: 480
    color: Scrimo.Theme.gWindowBackgroundColor

    onVisibleChanged: {
        if (!visible)
            return
        page = pageDestination
        progressBar.value = 0
        cloudProgressBar.value = 0
        uploadProgressBar.value = 0
        warningBox.checked = false
        termsBox.checked = false
        templateList.currentIndex = exportPresenter ? exportPresenter.templateIndex : -1
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.cancel()
    }

    Connections {
        target: exportPresenter
        ignoreUnknownSignals: true

        function onProgress(type, progrees) {
            if (type === 1)
                (window.cloud ? cloudProgressBar : progressBar).value = progrees
            else if (type === 2)
                uploadProgressBar.value = progrees
        }

        function onSend() {
            uploadProgressBar.value = 0
            window.page = window.pageCloudUploading
        }

        // Closing deletes the presenter, which is still emitting: the close waits for the next turn.
        function onExportDone(result) {
            if (result)
                window.page = window.cloud ? window.pageCloudDone : window.pageDone
            else
                Qt.callLater(window.close)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: window.page

            // Destination.
            ColumnLayout {
                spacing: 12

                Repeater {
                    model: [
                        {"text": "Server", "description": "Export scene for uploading to your own web-server",
                         "server": true},
                        {"text": "Disk", "description": "Export scene to a single self-contained HTML file",
                         "server": false}
                    ]

                    delegate: ColumnLayout {
                        spacing: 2

                        RadioButton {
                            objectName: "destination" + modelData.text
                            text: modelData.text
                            checked: window.forServer === modelData.server
                            font: Scrimo.Theme.controlFont(Scrimo.Theme.gTitleFont)
                            onToggled: window.forServer = modelData.server

                            contentItem: Text {
                                leftPadding: parent.indicator.width + parent.spacing
                                text: parent.text
                                font: parent.font
                                color: Scrimo.Theme.gLabelColorEnabled
                                verticalAlignment: Text.AlignVCenter
                            }
                        }

                        Scrimo.Label {
                            Layout.leftMargin: 28
                            text: modelData.description
                        }
                    }
                }

                Item { Layout.fillHeight: true }
            }

            // Page template.
            RowLayout {
                spacing: 10

                ListView {
                    id: templateList

                    objectName: "templateList"
                    Layout.preferredWidth: 220
                    Layout.fillHeight: true
                    clip: true
                    model: exportTemplates ? exportTemplates : []
                    currentIndex: -1

                    delegate: Rectangle {
                        width: ListView.view.width
                        height: Scrimo.Theme.gLabelLineHeight + 6
                        color: ListView.isCurrentItem ? Scrimo.Theme.gSelectionBackgroundColor : "transparent"

                        Scrimo.Label {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            verticalAlignment: Text.AlignVCenter
                            text: modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }

                        MouseArea {
                            anchors.fill: parent
                            onPressed: {
                                templateList.currentIndex = index
                                if (exportPresenter)
                                    exportPresenter.templateIndex = index
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8

                    readonly property var current: exportTemplates && templateList.currentIndex >= 0
                                                   ? exportTemplates[templateList.currentIndex] : null

                    Image {
                        Layout.preferredWidth: 360
                        Layout.preferredHeight: 270
                        fillMode: Image.PreserveAspectFit
                        source: parent.current ? parent.current.preview : ""
                    }

                    Scrimo.Label {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        text: parent.current ? parent.current.description : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }

            // Options.
            ColumnLayout {
                spacing: 6

                StringParam {
                    objectName: "titleParam"
                    Layout.fillWidth: true
                    proxy: window.param(window.forServer ? "sceneTitle" : "htmlTitle")
                    enabled: proxy !== null && proxy.enabled && !(window.param("useSceneName")
                                                                  && window.param("useSceneName").value)
                }
                BoolParam { titleWidth: 260; proxy: window.param("useSceneName") }
                BoolParam { titleWidth: 260; proxy: window.param("useLowResolution") }
                BoolParam { titleWidth: 260; proxy: window.param("noScript") }
                BoolParam { titleWidth: 260; proxy: window.param("createZip") }
                EnumParam { Layout.fillWidth: true; proxy: window.param("imageSizeLimit") }
                EnumParam { Layout.fillWidth: true; proxy: window.param("viewportMode") }

                RowLayout {
                    spacing: 6

                    Scrimo.Label { text: "Do not downscale textures" }
                    Scrimo.Button {
                        objectName: "editListButton"
                        text: "Edit List"
                        onClicked: texturesWindow.open()
                    }
                }

                Item { Layout.fillHeight: true }
            }

            // Exporting.
            ColumnLayout {
                spacing: 8

                Item { Layout.fillHeight: true }
                Scrimo.Label { text: "Exporting..." }
                Scrimo.ProgressBar {
                    id: progressBar

                    objectName: "progressBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                }
                Item { Layout.fillHeight: true }
            }

            // Result.
            ColumnLayout {
                spacing: 6

                Scrimo.Label { text: "The scene has been exported." }
                BoolParam { titleWidth: 260; visible: proxy !== null && !window.forServer; proxy: window.param("openHtml") }
                BoolParam { titleWidth: 260; proxy: window.param("openFolder") }
                Item { Layout.fillHeight: true }
            }

            // Cloud: the service's retirement.
            ColumnLayout {
                spacing: 12

                Scrimo.Title { text: "Warning" }
                Scrimo.Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Mivo Cloud is being retired. Uploads still work for now, but the service will close. "
                          + "Export your scene to your own web-server or to disk to keep it published."
                }
                AgreeBox {
                    id: warningBox

                    objectName: "cloudWarningBox"
                    text: "I understand, let me use Mivo Cloud for now"
                }
                Item { Layout.fillHeight: true }
            }

            // Cloud: usage terms.
            ColumnLayout {
                spacing: 12

                Scrimo.Title { text: "Usage Terms" }
                Scrimo.Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Scenes uploaded to Mivo Cloud are stored for one month. The service is meant for sharing "
                          + "your scenes with people you know, not for hosting models for web sites."
                }
                AgreeBox {
                    id: termsBox

                    objectName: "cloudTermsBox"
                    text: "I understand and accept the Mivo Cloud usage terms"
                }
                Item { Layout.fillHeight: true }
            }

            // Cloud: export options.
            ColumnLayout {
                spacing: 6

                Scrimo.Title { text: "Export options" }
                StringParam {
                    objectName: "cloudTitleParam"
                    Layout.fillWidth: true
                    proxy: window.param("sceneTitle")
                    enabled: proxy !== null && proxy.enabled && !(window.param("useSceneName")
                                                                  && window.param("useSceneName").value)
                }
                BoolParam { titleWidth: 260; proxy: window.param("useSceneName") }
                EnumParam { Layout.fillWidth: true; proxy: window.param("imageSizeLimit") }
                EnumParam { Layout.fillWidth: true; proxy: window.param("viewportMode") }

                RowLayout {
                    spacing: 6

                    Scrimo.Label { text: "Do not downscale textures" }
                    Scrimo.Button {
                        objectName: "cloudEditListButton"
                        text: "Edit List"
                        onClicked: texturesWindow.open()
                    }
                }

                Item { Layout.fillHeight: true }
            }

            // Cloud: exporting.
            ColumnLayout {
                spacing: 8

                Item { Layout.fillHeight: true }
                Scrimo.Label { text: "Exporting" }
                Scrimo.ProgressBar {
                    id: cloudProgressBar

                    objectName: "cloudProgressBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                }
                Item { Layout.fillHeight: true }
            }

            // Cloud: uploading.
            ColumnLayout {
                spacing: 8

                Item { Layout.fillHeight: true }
                Scrimo.Label { text: "Uploading scene" }
                Scrimo.ProgressBar {
                    id: uploadProgressBar

                    objectName: "uploadProgressBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                }
                Item { Layout.fillHeight: true }
            }

            // Cloud: the result, with the admin link the presenter keeps.
            ColumnLayout {
                spacing: 12

                Scrimo.Title { text: "Checking results" }
                Scrimo.Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Your scene has been uploaded to Mivo Cloud. Use the buttons below to see it in browser "
                          + "or copy the scene url to clipboard."
                }
                Scrimo.Button {
                    objectName: "openCloudButton"
                    text: "Open scene in browser"
                    onClicked: if (exportPresenter) exportPresenter.openCloudURL()
                }
                Scrimo.Button {
                    objectName: "copyCloudButton"
                    text: "Copy scene url to clipboard"
                    onClicked: if (exportPresenter) exportPresenter.copyCloudURL()
                }
                Item { Layout.fillHeight: true }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Item { Layout.fillWidth: true }

            Scrimo.Button {
                objectName: "backButton"
                text: "Back"
                visible: window.backPage
                enabled: !window.exporting
                onClicked: window.page = window.page - 1
            }
            Scrimo.Button {
                objectName: "nextButton"
                text: "Next"
                visible: window.nextPage
                // Also without a template: the presenter then says that none is available. The cloud's notices
                // need their check box.
                enabled: !window.exporting && (window.page !== window.pageCloudWarning || warningBox.checked)
                         && (window.page !== window.pageCloudTerms || termsBox.checked)
                onClicked: window.next()
            }
            Scrimo.Button {
                objectName: "doneButton"
                text: "Done"
                visible: window.ended
                onClicked: window.close()
            }
            Scrimo.Button {
                objectName: "exportCancelButton"
                text: "Cancel"
                visible: !window.ended
                onClicked: window.cancel()
            }
        }
    }

    // A check box the user ticks to go on, in the dialogs' colours.
    component AgreeBox: CheckBox {
        id: box

        padding: 2
        font: Scrimo.Theme.controlFont(Scrimo.Theme.gLabelFont)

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
                color: Scrimo.Theme.gSelectionBackgroundColor
            }
        }

        contentItem: Text {
            leftPadding: box.indicator.width + box.spacing
            text: box.text
            font: box.font
            color: Scrimo.Theme.gLabelColorEnabled
            verticalAlignment: Text.AlignVCenter
        }
    }

    TexturesListWindow {
        id: texturesWindow

        transientParent: window
    }
}
