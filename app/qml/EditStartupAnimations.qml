// The start-up animations window's frame: -1 the scene's own list, else snapshot "index"'s; its presenter fills
// it.
ToolWindow {
    property int index: -1

    // The index counts only for a window not open yet.
    function openAt(at) {
        if (!visible)
            index = at
        open()
    }

    objectName: "EditStartupAnimations"
    title: "Start-up Animations"
    beginOperation: "beginEditStartupAnimations"
    beginArguments: [index]
    endOperation: "endEditStartupAnimations"
}
