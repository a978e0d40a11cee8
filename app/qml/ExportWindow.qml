import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The Export HTML window: destination, page template, options, the run's progress and its result. Its own Back,
// Next, Done and Cancel replace the frame's buttons; closing it, however it comes, ends the presenter, which then
// stores the settings unless the run was cancelled or failed.
ToolWindow {
    id: window

    readonly property int pageDestination: 0
    readonly property int pageTemplates: 1
    readonly property int pageOptions: 2
    readonly property int pageExporting: 3
    readonly property int pageDone: 4

    property int page: pageDestination
    property bool forServer: false
    readonly property bool exporting: page === pageExporting

    function param(key) {
        return exportParams ? exportParams[key] : null
    }

    function next() {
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
                progressBar.value = progrees
        }

        // Closing deletes the presenter, which is still emitting: the close waits for the next turn.
        function onExportDone(result) {
            if (result)
                window.page = window.pageDone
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
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Item { Layout.fillWidth: true }

            Scrimo.Button {
                objectName: "backButton"
                text: "Back"
                visible: window.page === window.pageTemplates || window.page === window.pageOptions
                enabled: !window.exporting
                onClicked: window.page = window.page - 1
            }
            Scrimo.Button {
                objectName: "nextButton"
                text: "Next"
                visible: window.page <= window.pageOptions
                // Also without a template: the presenter then says that none is available.
                enabled: !window.exporting
                onClicked: window.next()
            }
            Scrimo.Button {
                objectName: "doneButton"
                text: "Done"
                visible: window.page === window.pageDone
                onClicked: window.close()
            }
            Scrimo.Button {
                objectName: "exportCancelButton"
                text: "Cancel"
                visible: window.page !== window.pageDone
                onClicked: window.cancel()
            }
        }
    }

    TexturesListWindow {
        id: texturesWindow

        transientParent: window
    }
}
