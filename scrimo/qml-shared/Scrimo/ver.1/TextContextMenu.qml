import QtQuick 2.9
import KestrumUI 1.0

// The right-click menu of a text item, shown natively through Ui.
MouseArea {
    property Item target

    anchors.fill: parent
    acceptedButtons: Qt.RightButton
    preventStealing: true

    onPressed: target.forceActiveFocus()
    onReleased: {
        var point = mapToGlobal(mouse.x, mouse.y);
        var edited = target;
        Ui.showPopupMenu(point.x, point.y, [
            {name: "Cut", shortcut: StandardKey.Cut, enabled: edited.selectedText.length > 0,
             action: function() { edited.cut(); }},
            {name: "Copy", shortcut: StandardKey.Copy, enabled: edited.selectedText.length > 0,
             action: function() { edited.copy(); }},
            {name: "Paste", shortcut: StandardKey.Paste, enabled: edited.canPaste,
             action: function() { edited.paste(); }},
            {type: "separator"},
            {name: "Select All", shortcut: StandardKey.SelectAll, enabled: edited.length > 0,
             action: function() { edited.selectAll(); }}
        ]);
    }
}
