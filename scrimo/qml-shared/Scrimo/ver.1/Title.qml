import QtQuick 2.9

Label {
    text: "title"
    color: Theme.gTitleColor
    font: Theme.controlFont(Theme.gTitleFont)
    topPadding: Theme.gTitlePaddingTop
    bottomPadding: Theme.gTitlePaddingBottom
}
