import QtQuick 2.15
import QtQuick.Controls 2.15
import FbItem 1.0

// The document tabs: a bar of headers over one page per document, each page holding the document's viewport.
// A page shows while its header is the current one, so moving headers changes the order and nothing else.
Item {
    id: view

    readonly property alias count: tabBar.count
    property alias currentIndex: tabBar.currentIndex

    // Adds a tab at the end; its viewport exists when this returns. Both objects get a parent at once, so neither
    // is ever left to the JavaScript collector.
    function addTab(title) {
        var header = headerComponent.createObject(view, {"text": title})
        header.page = pageComponent.createObject(pages, {"header": header})
        tabBar.addItem(header)
    }

    // The page goes from the scene at once, before the document behind its viewport does; the objects are freed
    // later, as Qt frees what is in use.
    function removeTab(index) {
        var header = tabBar.itemAt(index)
        if (!header)
            return
        var page = header.page
        page.visible = false
        page.parent = null
        tabBar.removeItem(header)
        page.destroy()
    }

    function title(index) {
        var header = tabBar.itemAt(index)
        return header ? header.text : ""
    }

    function setTitle(index, title) {
        var header = tabBar.itemAt(index)
        if (header)
            header.text = title
    }

    // The viewport of the tab at the index, or null.
    function documentItem(index) {
        var header = tabBar.itemAt(index)
        return header ? header.page.documentItem : null
    }

    Component {
        id: headerComponent

        TabHeader {
            width: tabBar.headerWidth
            onPressedHeader: tabBar.currentIndex = TabBar.index
            onDragged: function(x) {
                var slot = Math.floor(x / (width + tabBar.spacing))
                slot = Math.max(0, Math.min(tabBar.count - 1, slot))
                // The current tab stays current wherever it goes.
                if (slot !== TabBar.index)
                    tabBar.moveItem(TabBar.index, slot)
            }
            onCloseClicked: {
                tabBar.currentIndex = TabBar.index
                presenter.closeCurrentTab()
            }
        }
    }

    Component {
        id: pageComponent

        Item {
            id: page

            property Item header: null
            readonly property alias documentItem: documentItem

            anchors.fill: parent
            visible: header !== null && tabBar.currentItem === header

            FbItem {
                id: documentItem

                anchors.fill: parent
                focus: true
                // Showing a tab makes its document the program's current one.
                Component.onCompleted: presenter.activateTab(uuid)
                onVisibleChanged: {
                    if (!visible)
                        return
                    presenter.activateTab(uuid)
                    forceActiveFocus()
                }
            }
        }
    }

    TabBar {
        id: tabBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 25
        // More headers than fit narrow down to a width that still shows a short title; beyond that they scroll
        // within the bar, never over the panels beside it.
        clip: true

        readonly property int fullHeaderWidth: 140
        readonly property int narrowestHeaderWidth: 100
        // Whole headers fill the bar, so that a scrolled bar shows no cut header at either end.
        readonly property int shownCount: Math.max(1, Math.min(count,
            Math.floor((width + spacing) / (narrowestHeaderWidth + spacing))))
        readonly property int headerWidth: width > 0
            ? Math.min(fullHeaderWidth, Math.floor((width - spacing * (shownCount - 1)) / shownCount))
            : fullHeaderWidth

        contentItem: ListView {
            model: tabBar.contentModel
            currentIndex: tabBar.currentIndex
            spacing: tabBar.spacing
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.AutoFlickIfNeeded
            snapMode: ListView.SnapToItem
            // The current header scrolls just into sight, no further.
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: width
        }

        background: Rectangle {
            color: "#e6e6e6"
        }
    }

    Item {
        id: pages

        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // Without a document: an invitation to drop one.
    Image {
        anchors.centerIn: parent
        visible: tabBar.count === 0
        source: "qrc:/images/empty-view-image.png"
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 110
        visible: tabBar.count === 0
        text: "Drop 3D Model Here to Begin"
        color: "#8a8f99"
        font.family: "Verdana"
        font.pixelSize: 24
    }

    DocumentDropArea {
        anchors.fill: tabBar
        tabBarArea: true
    }

    DocumentDropArea {
        anchors.fill: pages
        tabBarArea: false
    }
}
