// The Script Editor window's frame; its presenter fills it.
ToolWindow {
    objectName: "EditScriptWindow"
    title: "Script Editor"
    beginOperation: "beginEditScript"
    acceptOperation: ""
    endOperation: "endEditScript"
}
