import QtQuick 2.9
import QtQuick.Templates 2.2 as T

T.Label {
    text: "label"
    color: enabled ? Theme.gLabelColorEnabled : Theme.gLabelColorDisabled
    font: Theme.controlFont(Theme.gLabelFont)
    lineHeight: Theme.gLabelLineHeight
    lineHeightMode: Text.FixedHeight
}
