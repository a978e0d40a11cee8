// The callout styles window's frame: Save closes it keeping the edits; its presenter fills it.
ToolWindow {
    // The row of the style list the program made current.
    property int currentStyle: -1

    function setCalloutStyle(index) {
        currentStyle = index
    }

    objectName: "EditCalloutStyle"
    title: "Callout Styles"
    okText: "Save"
    beginOperation: "beginEditCalloutStyles"
    endOperation: "endEditCalloutStyles"
    endTellsAccepted: true
}
