import QtQuick 2.9
import QtQuick.Templates 2.2 as T

T.ProgressBar {
    id: control

    implicitWidth: Math.max(background ? background.implicitWidth : 0,
                            contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Theme.gProgressBarHeight

    onIndeterminateChanged: {
        if (!indeterminate)
            pause.stop();
        content.sweep();
    }
    Component.onCompleted: {
        if (indeterminate)
            content.sweep();
    }

    contentItem: Item {
        id: content

        // Where the indeterminate indicator stands; a sweep starts with it just left of the content.
        property real offset: -indicator.width

        // One step of the sweep, from wherever the indicator stands; a determinate bar has none.
        function sweep() {
            if (!control.indeterminate) {
                step.stop();
                return;
            }
            if (indicator.x < 0)
                step.to = width / 3;
            else if (indicator.x < width * 2 / 3)
                step.to = width * 2 / 3 + indicator.width;
            else
                step.to = width + indicator.width;
            step.start();
        }

        implicitWidth: 116
        implicitHeight: Theme.gProgressBarHeight
        height: control.availableHeight
        clip: true

        Rectangle {
            id: indicator

            height: content.height
            width: control.indeterminate ? content.width * 0.35 : content.width * control.position
            x: control.indeterminate ? content.offset : 0
            color: control.enabled ? Theme.gProgressBarActiveColor : Theme.gProgressBarBackgroundDisabled
        }

        NumberAnimation {
            id: step
            objectName: "sweepStep"

            target: content
            property: "offset"
            duration: 500

            // Not from inside the handler: an animation that restarts itself while stopping does not run.
            onStopped: {
                if (!control.indeterminate)
                    return;
                if (indicator.x < content.width)
                    Qt.callLater(content.sweep);
                else
                    pause.start();
            }
        }

        Timer {
            id: pause
            objectName: "sweepPause"

            interval: 300
            onTriggered: {
                content.offset = -indicator.width;
                content.sweep();
            }
        }
    }

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 200
        implicitHeight: Theme.gProgressBarHeight
        width: control.availableWidth
        height: control.availableHeight
        color: control.enabled ? Theme.gProgressBarBackgroundEnabled : Theme.gProgressBarBackgroundDisabled
    }
}
