import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The start-up animations window: -1 the scene's own list, else snapshot "index"'s; one row per animation of its
// presenter's "animationsModel". OK stores the rows before the end of the run deletes the presenter.
ToolWindow {
    id: window

    property int index: -1
    readonly property var rows: startupAnimationsPresenter ? startupAnimationsPresenter.animationsModel : []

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
    width: 720
    height: 360

    onAccepting: {
        if (startupAnimationsPresenter)
            startupAnimationsPresenter.applyChanges()
    }

    // A number field kept between lowest and highest; a text that is no number leaves the value as it was.
    component SecondsField: TextField {
        id: field

        property real value: 0
        property real lowest: 0
        property real highest: 10

        signal edited(real seconds)

        Layout.preferredWidth: 64
        text: Number(value).toFixed(2)
        selectByMouse: true
        validator: DoubleValidator {
            bottom: field.lowest
            top: field.highest
            notation: DoubleValidator.StandardNotation
        }
        onEditingFinished: {
            var number = Number(text)
            if (text !== "" && isFinite(number))
                edited(Math.max(lowest, Math.min(highest, number)))
            text = Qt.binding(function() { return Number(field.value).toFixed(2) })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            spacing: 6

            Scrimo.Label { text: "Animation"; Layout.preferredWidth: 160 }
            Scrimo.Label { text: "Play"; Layout.preferredWidth: 40 }
            Scrimo.Label { text: "Loop"; Layout.preferredWidth: 40 }
            Scrimo.Label { text: "Invert"; Layout.preferredWidth: 40 }
            Scrimo.Label { text: "Delay"; Layout.preferredWidth: 64 }
            Scrimo.Label { text: "Fade in"; Layout.preferredWidth: 64 }
            Scrimo.Label { text: "Stop"; Layout.preferredWidth: 40 }
            Scrimo.Label { text: "Fade out"; Layout.preferredWidth: 64 }
        }

        ListView {
            id: list

            objectName: "startupRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: window.rows
            ScrollBar.vertical: ScrollBar {}

            delegate: RowLayout {
                spacing: 6

                Scrimo.Label {
                    objectName: "animationName"
                    Layout.preferredWidth: 160
                    text: modelData.name
                    // Names come from documents: never read as markup.
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                CheckBox {
                    objectName: "play"
                    Layout.preferredWidth: 40
                    checked: modelData.play
                    onToggled: modelData.play = checked
                }
                CheckBox {
                    objectName: "loop"
                    Layout.preferredWidth: 40
                    checked: modelData.loop
                    onToggled: modelData.loop = checked
                }
                CheckBox {
                    objectName: "invert"
                    Layout.preferredWidth: 40
                    checked: modelData.invert
                    onToggled: modelData.invert = checked
                }
                SecondsField {
                    objectName: "delay"
                    value: modelData.delay
                    highest: 1e6
                    onEdited: modelData.delay = seconds
                }
                SecondsField {
                    objectName: "fadeInTime"
                    value: modelData.fadeInTime
                    onEdited: modelData.fadeInTime = seconds
                }
                CheckBox {
                    objectName: "stop"
                    Layout.preferredWidth: 40
                    checked: modelData.stop
                    onToggled: modelData.stop = checked
                }
                SecondsField {
                    objectName: "fadeOutTime"
                    value: modelData.fadeOutTime
                    onEdited: modelData.fadeOutTime = seconds
                }
            }
        }
    }
}
