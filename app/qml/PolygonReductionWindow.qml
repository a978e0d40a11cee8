// The Optimize Geometry window's frame; its presenter fills it.
ToolWindow {
    objectName: "PolygonReductionWindow"
    title: "Optimize Geometry"
    beginOperation: "beginPolygonReduction"
    acceptOperation: "acceptPolygonReduction"
    endOperation: "endPolygonReduction"
}
