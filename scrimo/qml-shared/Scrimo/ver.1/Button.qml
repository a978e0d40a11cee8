import QtQuick 2.9
import QtQuick.Templates 2.2 as T

T.Button {
    id: control

    implicitWidth: Math.max(background ? background.implicitWidth : 0,
                            contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Theme.gButtonHeight
    baselineOffset: contentItem.y + contentItem.baselineOffset
    leftPadding: Theme.gButtonPaddingH
    rightPadding: Theme.gButtonPaddingH
    text: "button"
    font: Theme.controlFont(Theme.gButtonFont)

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    // Disabled wins over focus, press and hover.
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: Theme.gButtonHeight
        radius: 2
        border.width: 1
        color: {
            if (!control.enabled)
                return Theme.gButtonColorDisabled;
            if (control.pressed)
                return control.activeFocus ? Theme.gButtonColorPressedFocused : Theme.gButtonColorPressed;
            if (control.hovered)
                return control.activeFocus ? Theme.gButtonColorHoverFocused : Theme.gButtonColorHover;
            return control.activeFocus ? Theme.gButtonColorEnabledFocused : Theme.gButtonColorEnabled;
        }
        border.color: {
            if (!control.enabled)
                return Theme.gButtonBorderColorDisabled;
            return control.activeFocus ? Theme.gButtonBorderColorFocused : Theme.gButtonBorderColorEnabled;
        }
    }
}
