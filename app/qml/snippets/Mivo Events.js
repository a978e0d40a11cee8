// Called by every player object of the page before it starts loading
function mivoInit(mivo) {
    mivo.addEventListener("loadstart", function (event) {
        var player = event.mivo;
    });
    mivo.addEventListener("progress", function (event) {
        var player = event.mivo;
        var progress = event.progress; // from 0 to 1
    });
    mivo.addEventListener("loadend", function (event) {
        var player = event.mivo;
    });
    mivo.addEventListener("visibilitychange", function (event) {
        var player = event.mivo;
        var node = event.node; // the node that was shown or hidden
    });
}
