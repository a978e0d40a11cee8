// Turns the camera about the vertical axis once nothing has changed for 5 seconds
function mivoInit(mivo) {
    var startAngle = 0;
    mivo.addEventListener("update", function (event) {
        var camera = event.mivo.camera;
        if (!camera)
            return;
        if (event.idleTime > 5) {
            var t = event.idleTime - 5;
            // Starts slowly, then turns at a steady 30 degrees a second
            var eased = t < 1 ? t * t / 2 : t - 0.5;
            camera.yaw = startAngle + 30 * eased;
            event.mivo.invalidate(3);
        } else {
            startAngle = camera.yaw;
        }
    });
}
