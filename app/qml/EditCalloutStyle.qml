import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo
import "params"

// The callout styles window: the rows of "calloutStylesList" beside the current row's parameters, which it reads
// from the list's role 257. Save closes it keeping the edits; every edit is already the document's own.
ToolWindow {
    id: window

    // The row of the style list the program made current.
    property int currentStyle: -1
    // Bumped at every call of the program: a rebuilt list keeps the row but not its proxies.
    property int revision: 0
    readonly property var styleMap: {
        revision
        if (!calloutStylesList || currentStyle < 0 || currentStyle >= calloutStylesList.rowCount())
            return null
        var map = calloutStylesList.data(calloutStylesList.index(currentStyle, 0), 257)
        return map ? map : null
    }

    function setCalloutStyle(index) {
        currentStyle = index
        ++revision
    }

    // The proxy under the key; null without a current style.
    function param(key) {
        return styleMap && styleMap[key] ? styleMap[key] : null
    }

    objectName: "EditCalloutStyle"
    title: "Callout Styles"
    okText: "Save"
    beginOperation: "beginEditCalloutStyles"
    endOperation: "endEditCalloutStyles"
    endTellsAccepted: true
    width: 640
    height: 560

    RowLayout {
        anchors.fill: parent
        spacing: 10

        // The rows fill this column only, as wide as its buttons: the parameters take the rest of the window.
        ColumnLayout {
            Layout.preferredWidth: 230
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 6

            RowLayout {
                spacing: 6

                Scrimo.Button {
                    objectName: "createStyle"
                    text: "+"
                    enabled: calloutStylePresenter !== null
                    onClicked: calloutStylePresenter.createCalloutStyle()
                }
                Scrimo.Button {
                    objectName: "cloneStyle"
                    text: "Clone"
                    enabled: calloutStylePresenter !== null && window.styleMap !== null
                    onClicked: calloutStylePresenter.cloneCalloutStyle()
                }
                Scrimo.Button {
                    objectName: "deleteStyle"
                    text: "\u2212"
                    enabled: calloutStylePresenter !== null && window.styleMap !== null
                    onClicked: calloutStylePresenter.deleteCalloutStyle()
                }
            }

            ElementRowList {
                objectName: "styleRows"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: calloutStylesList
                role: "style"
                linkPrefix: "mivo://calloutstyle/"
                dropTarget: calloutStylePresenter
                currentRow: window.currentStyle
                onChosen: if (calloutStylePresenter) calloutStylePresenter.setCalloutStyle(row)
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: styleLoader.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // Built only while the window shows a style, so its controls never show another panel's keys.
            Loader {
                id: styleLoader

                width: parent.width
                active: window.visible && window.styleMap !== null
                sourceComponent: ColumnLayout {
                    spacing: 4

                    StringParam {
                        objectName: "name"
                        Layout.fillWidth: true
                        proxy: window.param("name")
                    }

                    Scrimo.Title {
                        text: "Text"
                    }
                    ColorParam {
                        objectName: "textColor"
                        Layout.fillWidth: true
                        proxy: window.param("textColor")
                    }
                    EnumParam {
                        objectName: "textAlignment"
                        Layout.fillWidth: true
                        proxy: window.param("textAlignment")
                    }
                    EnumParam {
                        objectName: "font"
                        Layout.fillWidth: true
                        proxy: window.param("font")
                    }
                    ScalarParam {
                        objectName: "fontSize"
                        Layout.fillWidth: true
                        proxy: window.param("fontSize")
                    }
                    BoolParam {
                        objectName: "fontBold"
                        Layout.fillWidth: true
                        proxy: window.param("fontBold")
                    }
                    BoolParam {
                        objectName: "fontItalic"
                        Layout.fillWidth: true
                        proxy: window.param("fontItalic")
                    }
                    Vec2Param {
                        objectName: "padding"
                        Layout.fillWidth: true
                        proxy: window.param("padding")
                    }

                    Scrimo.Title {
                        text: "Shadow"
                    }
                    BoolParam {
                        objectName: "shadowEnabled"
                        Layout.fillWidth: true
                        proxy: window.param("shadowEnabled")
                    }
                    ColorParam {
                        objectName: "shadowColor"
                        Layout.fillWidth: true
                        proxy: window.param("shadowColor")
                    }
                    Vec2Param {
                        objectName: "shadowOffset"
                        Layout.fillWidth: true
                        proxy: window.param("shadowOffset")
                    }
                    ScalarParam {
                        objectName: "shadowBlurRadius"
                        Layout.fillWidth: true
                        proxy: window.param("shadowBlurRadius")
                    }
                    ScalarParam {
                        objectName: "shadowOutlineRadius"
                        Layout.fillWidth: true
                        proxy: window.param("shadowOutlineRadius")
                    }

                    Scrimo.Title {
                        text: "Background"
                    }
                    BoolParam {
                        objectName: "backgroundEnabled"
                        Layout.fillWidth: true
                        proxy: window.param("backgroundEnabled")
                    }
                    ScalarParam {
                        objectName: "backgroundOpacity"
                        Layout.fillWidth: true
                        proxy: window.param("backgroundOpacity")
                    }
                    ColorParam {
                        objectName: "backgroundColor"
                        Layout.fillWidth: true
                        proxy: window.param("backgroundColor")
                    }
                    ScalarParam {
                        objectName: "borderRadius"
                        Layout.fillWidth: true
                        proxy: window.param("borderRadius")
                    }
                    BoolParam {
                        objectName: "borderEnabled"
                        Layout.fillWidth: true
                        proxy: window.param("borderEnabled")
                    }

                    Scrimo.Title {
                        text: "Leader line"
                    }
                    BoolParam {
                        objectName: "leaderLineEnabled"
                        Layout.fillWidth: true
                        proxy: window.param("leaderLineEnabled")
                    }
                    ScalarParam {
                        objectName: "lineWidth"
                        Layout.fillWidth: true
                        proxy: window.param("lineWidth")
                    }
                    ColorParam {
                        objectName: "lineColor"
                        Layout.fillWidth: true
                        proxy: window.param("lineColor")
                    }
                }
            }
        }
    }
}
