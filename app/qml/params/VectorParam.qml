import QtQuick 2.15
import QtQuick.Layouts 1.15

// One editor per component of a Vec2ParamProxy or Vec3ParamProxy; an edit writes the whole map with that component
// replaced.
ParamRow {
    id: param

    // The map's component keys, in the order the editors show them.
    property var keys: []

    Repeater {
        model: param.keys

        ParamTextField {
            objectName: "editor_" + modelData
            Layout.fillWidth: true
            shown: param.proxy ? param.proxy.value[modelData] : "0"
            onCommitted: {
                var components = Object.assign({}, param.proxy.value)
                components[modelData] = text
                param.write(components)
            }
        }
    }
}
