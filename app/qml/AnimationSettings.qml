import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The current tab's animations: the rows of "animationsList" and the current animation's settings from
// "currentAnimation". Both are null while no document is current.
Item {
    id: panel

    property string title: "Animations"
    // The row the presenter last sent; another tab's presenter starts from none.
    property int shownIndex: -1
    property var shownPresenter: animationPresenter

    onShownPresenterChanged: shownIndex = -1

    // Main.qml's setAnimation lands here. A changed row is handed back, which makes it the document's active
    // animation.
    function setAnimation(index) {
        var changed = index !== shownIndex
        shownIndex = index
        if (changed && animationPresenter)
            animationPresenter.setAnimation(index)
    }

    // The proxy under the key; null while there is no current animation.
    function param(key) {
        return currentAnimation && currentAnimation[key] ? currentAnimation[key] : null
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Scrimo.Button {
                objectName: "createAnimation"
                text: "+"
                enabled: animationPresenter !== null
                onClicked: animationPresenter.createAnimation()
            }

            Scrimo.Button {
                objectName: "deleteAnimation"
                text: "\u2212"
                enabled: animationPresenter !== null && currentAnimation !== null
                onClicked: animationPresenter.deleteAnimation()
            }

            Item { Layout.fillWidth: true }
        }

        ElementRowList {
            objectName: "animationRows"
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            model: animationsList
            role: "animation"
            linkPrefix: "mivo://animation/"
            dropTarget: animationPresenter
            currentRow: currentAnimation !== null ? panel.shownIndex : -1
            onChosen: if (animationPresenter) animationPresenter.setAnimation(row)
        }

        Scrimo.Title {
            text: "Animation"
            visible: currentAnimation !== null
        }

        // Built only while an animation is current, so its controls never show another panel's keys.
        Loader {
            Layout.fillWidth: true
            active: currentAnimation !== null
            sourceComponent: ColumnLayout {
                spacing: 4

                StringParam {
                    objectName: "name"
                    Layout.fillWidth: true
                    proxy: panel.param("name")
                }
                ScalarParam {
                    objectName: "startFrame"
                    Layout.fillWidth: true
                    proxy: panel.param("startFrame")
                }
                ScalarParam {
                    objectName: "endFrame"
                    Layout.fillWidth: true
                    proxy: panel.param("endFrame")
                }
                ScalarParam {
                    objectName: "fps"
                    Layout.fillWidth: true
                    proxy: panel.param("fps")
                }
                BoolParam {
                    objectName: "controlsCamera"
                    Layout.fillWidth: true
                    proxy: panel.param("controlsCamera")
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
