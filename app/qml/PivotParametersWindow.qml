import QtQuick 2.15
import QtQuick.Layouts 1.15
import "params"

// The Edit Pivot Points window: the pivot tool's options, previewed on the scene as they change.
ToolWindow {
    id: window

    // The proxy under the key; null while there is no run.
    function param(key) {
        return pivotParamsModel && pivotParamsModel[key] ? pivotParamsModel[key] : null
    }

    objectName: "PivotParametersWindow"
    title: "Edit Pivot Points"
    beginOperation: "beginPivotParameters"
    acceptOperation: "acceptPivotParameters"
    endOperation: "endPivotParameters"
    height: 280

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        EnumParam {
            objectName: "calculatePivot"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("calculatePivot")
        }

        BoolParam {
            objectName: "includingChildrenNodes"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("includingChildrenNodes")
        }

        EnumParam {
            objectName: "pivotX"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("pivotX")
        }

        EnumParam {
            objectName: "pivotY"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("pivotY")
        }

        EnumParam {
            objectName: "pivotZ"
            Layout.fillWidth: true
            titleWidth: 160
            proxy: window.param("pivotZ")
        }
    }
}
