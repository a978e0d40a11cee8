// The Export HTML window's frame; its presenter fills it.
ToolWindow {
    objectName: "ExportWindow"
    title: "Export HTML"
    beginOperation: "beginExport"
    acceptOperation: ""
    endOperation: "endExport"
}
