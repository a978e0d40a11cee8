// Called for every player object of the page before it starts loading
function mivoInit(mivo) {
    mivo.addEventListener("loadend", function (event) {
        // The scene is loaded and shown
    });
    // mivo.addEventListener("loadstart", function (event) {});
    // mivo.addEventListener("progress", function (event) { var progress = event.progress; });
}
