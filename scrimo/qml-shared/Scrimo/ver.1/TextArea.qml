import QtQuick 2.9
import QtQuick.Templates 2.2 as T
import "." as Internal

T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding, background ? background.implicitWidth : 0)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding, background ? background.implicitHeight : 0)
    padding: 10
    selectByMouse: true
    font: Theme.controlFont(Theme.gTextAreaFont)
    color: enabled ? Theme.gTextAreaColorEnabled : Theme.gTextAreaColorDisabled
    selectionColor: Theme.gSelectionBackgroundColor
    selectedTextColor: Theme.gSelectionTextColor

    // Tabbing into the text selects it, once the focus change has settled.
    onActiveFocusChanged: {
        if (!activeFocus)
            deselect();
        else if (focusReason === Qt.TabFocusReason || focusReason === Qt.BacktabFocusReason)
            Qt.callLater(selectAll);
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 150
        border.width: 1
        border.color: Theme.gTextAreaBorderColor
        radius: 2
        color: control.enabled ? Theme.gTextAreaBackgroundEnabled : Theme.gTextAreaBackgroundDisabled
    }

    Internal.TextContextMenu {
        target: control
    }
}
