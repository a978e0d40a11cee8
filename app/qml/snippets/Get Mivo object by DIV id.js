// Give the player's element an id on the page, for example:
// <div class="mivo-viewport" data-scene="scene.mivoDat" id="myScene"></div>
// The element then holds its player object in its "mivo" property.
var div = document.getElementById("myScene");
var mivo = div.mivo;
