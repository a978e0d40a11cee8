pragma Singleton
import QtQuick 2.15

// The texture settings the texture dialogs copied last: a texture proxy's map, or null.
QtObject {
    property var texture: null
}
