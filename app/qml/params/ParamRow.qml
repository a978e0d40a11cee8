import QtQuick 2.15
import QtQuick.Layouts 1.15
import Scrimo 1.0 as Scrimo

// The frame of every parameter control: the proxy's title, then the control's editors. Nothing shows without a
// proxy or while the proxy is not visible, and the editors follow the proxy's enabled flag.
RowLayout {
    id: row

    // A parameter proxy of the control's kind; null shows nothing.
    property QtObject proxy: null
    // Windows whose titles are sentences give them room.
    property int titleWidth: 100

    // Hands a value to the parameter; what it keeps comes back through the proxy's value.
    function write(value) {
        if (proxy)
            proxy.value = value
    }

    visible: proxy !== null && proxy.visible
    enabled: proxy !== null && proxy.enabled
    spacing: 6

    Scrimo.Label {
        objectName: "title"
        Layout.preferredWidth: row.titleWidth
        text: row.proxy ? row.proxy.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
}
