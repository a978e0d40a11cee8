// The Generate UV Mapping window's frame; its presenter fills it.
ToolWindow {
    objectName: "UVMappingWindow"
    title: "Generate UV Mapping"
    beginOperation: "beginUVMapping"
    acceptOperation: "acceptUVMapping"
    endOperation: "endUVMapping"
}
