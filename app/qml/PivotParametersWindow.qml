// The Edit Pivot Points window's frame; its presenter fills it.
ToolWindow {
    objectName: "PivotParametersWindow"
    title: "Edit Pivot Points"
    beginOperation: "beginPivotParameters"
    acceptOperation: "acceptPivotParameters"
    endOperation: "endPivotParameters"
}
