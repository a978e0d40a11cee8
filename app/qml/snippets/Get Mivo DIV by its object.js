// The page element (the "mivo-viewport" DIV) that shows a player object
var div = mivo.viewport;
