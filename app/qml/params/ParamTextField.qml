import QtQuick 2.15
import QtQuick.Controls 2.15
import Scrimo 1.0 as Scrimo

// A text editor in the dialogs' look that shows `shown` and reports an edit once it is finished (Return or focus
// out). It then shows `shown` again, so that a value the parameter clamped or refused reads as the parameter has it.
// An unchanged text is not reported: the shown text is rounded, and writing it back would change the value.
TextField {
    id: field

    property string shown

    signal committed(string text)

    implicitWidth: 70
    text: shown
    selectByMouse: true
    font: Scrimo.Theme.controlFont(Scrimo.Theme.gLabelFont)
    color: enabled ? Scrimo.Theme.gTextAreaColorEnabled : Scrimo.Theme.gTextAreaColorDisabled
    selectionColor: Scrimo.Theme.gSelectionBackgroundColor
    selectedTextColor: Scrimo.Theme.gSelectionTextColor
    // A side panel fits three of them beside a title: "1.000" must show whole.
    leftPadding: 4
    rightPadding: 4

    onEditingFinished: {
        if (text !== shown)
            committed(text)
        text = Qt.binding(function() { return field.shown })
    }

    background: Rectangle {
        implicitHeight: 24
        radius: 2
        border.width: 1
        border.color: field.activeFocus ? Scrimo.Theme.gButtonBorderColorFocused : Scrimo.Theme.gTextAreaBorderColor
        color: field.enabled ? Scrimo.Theme.gTextAreaBackgroundEnabled : Scrimo.Theme.gTextAreaBackgroundDisabled
    }
}
