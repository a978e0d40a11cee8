// The metadata window's frame: below 0 the selected node's metadata, else snapshot "index"'s; its presenter fills
// it.
ToolWindow {
    property int index: -1

    // The index counts only for a window not open yet.
    function openAt(at) {
        if (!visible)
            index = at
        open()
    }

    objectName: "MetadataWindow"
    title: "Metadata"
    beginOperation: index < 0 ? "beginNodeMetadata" : "beginSnapshotMetadata"
    beginArguments: index < 0 ? [] : [index]
    endOperation: "endMetadata"
}
