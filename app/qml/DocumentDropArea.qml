import QtQuick 2.15

// Hands a drag over the document view to the program, which decides what it takes.
DropArea {
    // The tab bar (true) or the viewports (false).
    property bool tabBarArea: false

    function firstUrl(event) {
        return event.urls.length > 0 ? String(event.urls[0]) : ""
    }

    onEntered: function(drag) {
        if (presenter.onDragEntered(drag.x, drag.y, firstUrl(drag), tabBarArea))
            drag.acceptProposedAction()
    }
    onPositionChanged: function(drag) {
        if (presenter.onDragPositionChanged(drag.x, drag.y, firstUrl(drag), tabBarArea))
            drag.acceptProposedAction()
        else
            drag.accepted = false
    }
    onDropped: function(drop) {
        if (presenter.onDropped(drop.x, drop.y, firstUrl(drop), tabBarArea))
            drop.acceptProposedAction()
    }
}
