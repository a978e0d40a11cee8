// The Fit to View window's frame; its presenter fills it.
ToolWindow {
    objectName: "FitToViewWindow"
    title: "Fit to View"
    beginOperation: "beginFitToView"
    acceptOperation: "acceptFitToView"
    endOperation: "endFitToView"
}
