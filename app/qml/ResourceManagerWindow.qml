// The Resource Manager window's frame; its presenter fills it.
ToolWindow {
    objectName: "ResourceManagerWindow"
    title: "Resource Manager"
    beginOperation: "beginResourceManager"
    acceptOperation: ""
    endOperation: "endResourceManager"
}
