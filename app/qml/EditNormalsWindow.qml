// The Edit Normals window's frame; its presenter fills it.
ToolWindow {
    objectName: "EditNormalsWindow"
    title: "Edit Normals"
    beginOperation: "beginEditNormals"
    acceptOperation: "acceptEditNormals"
    endOperation: "endEditNormals"
}
