import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The Settings window: one control per application setting of its presenter, the MCP port left out (the window
// moves the server as it closes). OK stores them before the end of the run deletes the presenter.
ToolWindow {
    id: window

    // The proxy under the key; null while there is no presenter.
    function param(key) {
        return appSettingsPresenter && appSettingsPresenter.params[key] ? appSettingsPresenter.params[key] : null
    }

    // The titles are sentences.
    readonly property int titleWidth: 360

    objectName: "AppSettingsWindow"
    title: "Settings"
    beginOperation: "beginAppSettings"
    acceptOperation: ""
    endOperation: "endAppSettings"
    width: 560
    height: 230
    color: Scrimo.Theme.gWindowBackgroundColor

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }
    onAccepting: {
        if (appSettingsPresenter)
            appSettingsPresenter.accept()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        BoolParam {
            objectName: "invertMouseWheel"
            Layout.fillWidth: true
            titleWidth: window.titleWidth
            proxy: window.param("invertMouseWheel")
        }
        BoolParam {
            objectName: "monitorImages"
            Layout.fillWidth: true
            titleWidth: window.titleWidth
            proxy: window.param("monitorImages")
        }
        EnumParam {
            objectName: "driver"
            Layout.fillWidth: true
            titleWidth: window.titleWidth
            proxy: window.param("driver")
        }
        BoolParam {
            objectName: "checkUpdates"
            Layout.fillWidth: true
            titleWidth: window.titleWidth
            proxy: window.param("checkUpdates")
        }
        BoolParam {
            objectName: "includingBetas"
            Layout.fillWidth: true
            titleWidth: window.titleWidth
            proxy: window.param("includingBetas")
        }
        Item { Layout.fillHeight: true }
    }
}
