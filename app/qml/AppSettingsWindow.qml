// The Settings window's frame; its presenter fills it.
ToolWindow {
    objectName: "AppSettingsWindow"
    title: "Settings"
    beginOperation: "beginAppSettings"
    acceptOperation: ""
    endOperation: "endAppSettings"
}
