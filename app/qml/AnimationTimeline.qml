import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The current animation's timeline under the viewport: playback, the keyframe commands of the program and a ruler
// from the start to the end frame with a tick per keyframe of the selection, whose cursor sets the frame.
Item {
    id: timeline

    property string title: "Animation Timeline"

    readonly property var frameParam: currentAnimation ? currentAnimation.frame : null
    readonly property real startFrame: currentAnimation ? Number(currentAnimation.startFrame.value) : 0
    readonly property real endFrame: currentAnimation ? Number(currentAnimation.endFrame.value) : 0
    readonly property real frame: frameParam ? Number(frameParam.value) : 0
    readonly property var keyframes: animationPresenter ? animationPresenter.keyframes : []
    // Bumped after a copy, which changes what paste may do without any signal.
    property int clipboardRevision: 0

    // The frame at x on a ruler of the width, and back.
    function frameAt(x, width) {
        var span = Math.max(endFrame - startFrame, 0)
        var fraction = width > 0 ? Math.max(0, Math.min(1, x / width)) : 0
        return Math.round(startFrame + fraction * span)
    }
    function xOf(value, width) {
        var span = endFrame - startFrame
        return span > 0 ? (value - startFrame) / span * width : 0
    }

    // The scene's proxy under the key; null without a document.
    function sceneParam(key) {
        return sceneModel && sceneModel[key] ? sceneModel[key] : null
    }
    function sceneFlag(key) {
        var param = sceneParam(key)
        return param !== null && param.value === true
    }

    function setFrame(value) {
        if (frameParam)
            frameParam.value = value
    }

    Rectangle {
        anchors.fill: parent
        color: "#f4f4f4"
        border.color: "#c8c8c8"
    }

    // Built only while an animation is current: the program shows the timeline only then.
    Loader {
        anchors.fill: parent
        anchors.margins: 8
        active: currentAnimation !== null
        sourceComponent: ColumnLayout {
            spacing: 6

            // Wraps onto a second line where the view is too narrow for one.
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Scrimo.Button {
                    id: playButton

                    objectName: "play"
                    text: checked ? "Pause" : "Play"
                    checkable: true
                    checked: timeline.sceneFlag("animationEnabled")
                    enabled: timeline.sceneParam("animationEnabled") !== null
                    onToggled: {
                        timeline.sceneParam("animationEnabled").value = checked
                        checked = Qt.binding(function() { return timeline.sceneFlag("animationEnabled") })
                    }
                }

                Scrimo.Button {
                    objectName: "loop"
                    text: checked ? "Loop on" : "Loop off"
                    checkable: true
                    checked: timeline.sceneFlag("animationLooped")
                    enabled: timeline.sceneParam("animationLooped") !== null
                    onToggled: {
                        timeline.sceneParam("animationLooped").value = checked
                        checked = Qt.binding(function() { return timeline.sceneFlag("animationLooped") })
                    }
                }

                Scrimo.Button {
                    objectName: "setKeyframe"
                    text: "Set keyframe"
                    enabled: timeline.sceneFlag("canSetAnimationKeyframe")
                    onClicked: presenter.setAnimationKeyframe()
                }

                Scrimo.Button {
                    objectName: "deleteKeyframe"
                    text: "Delete keyframe"
                    enabled: timeline.sceneFlag("canDeleteAnimationKeyframe")
                    onClicked: presenter.deleteAnimationKeyframe()
                }

                Scrimo.Button {
                    objectName: "copyKeyframe"
                    text: "Copy keyframe"
                    enabled: timeline.sceneFlag("canDeleteAnimationKeyframe")
                    onClicked: {
                        presenter.copyAnimationKeyframe()
                        ++timeline.clipboardRevision
                    }
                }

                Scrimo.Button {
                    objectName: "pasteKeyframe"
                    text: "Paste keyframe"
                    enabled: {
                        timeline.clipboardRevision
                        timeline.keyframes
                        return sceneModel !== null && presenter.canPasteAnimationKeyframe()
                    }
                    onClicked: presenter.pasteAnimationKeyframe()
                }

                Scrimo.Label {
                    objectName: "frameText"
                    height: playButton.height
                    verticalAlignment: Text.AlignVCenter
                    text: "Frame " + timeline.frame
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Rectangle {
                    id: ruler

                    objectName: "ruler"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    height: 36
                    color: "white"
                    border.color: "#c8c8c8"

                    // A label every tenth of the range, at whole frames.
                    Repeater {
                        model: 11

                        Item {
                            readonly property real value: Math.round(timeline.startFrame
                                                                     + index * (timeline.endFrame - timeline.startFrame) / 10)

                            x: timeline.xOf(value, ruler.width)
                            height: ruler.height

                            Rectangle {
                                width: 1
                                height: 8
                                color: "#909090"
                            }
                            Text {
                                y: 10
                                x: -width / 2
                                text: parent.value
                                font.pixelSize: 10
                                color: "#606060"
                            }
                        }
                    }

                    Repeater {
                        objectName: "keyframeTicks"
                        model: timeline.keyframes

                        Rectangle {
                            x: timeline.xOf(Number(modelData), ruler.width) - width / 2
                            y: ruler.height - height - 2
                            width: 5
                            height: 12
                            color: "#e08a00"
                        }
                    }

                    Rectangle {
                        id: cursor

                        objectName: "cursor"
                        x: timeline.xOf(timeline.frame, ruler.width) - width / 2
                        width: 3
                        height: ruler.height
                        color: "#3777bc"
                    }

                    MouseArea {
                        anchors.fill: parent
                        enabled: timeline.frameParam !== null
                        onPressed: timeline.setFrame(timeline.frameAt(mouse.x, ruler.width))
                        onPositionChanged: if (pressed) timeline.setFrame(timeline.frameAt(mouse.x, ruler.width))
                    }
                }
            }
        }
    }
}
