// Shows every node of the scene once it is loaded: a crossed box for a visible node, an empty one for a hidden
// node, and the node's name, indented by level
function mivoInit(mivo) {
    mivo.addEventListener("loadend", function (event) {
        var lines = [];
        function traverse(node, level) {
            var indent = new Array(level + 1).join("    ");
            lines.push(indent + (node.visible ? "\u2612" : "\u2610") + " " + node.name);
            for (var i = 0; i < node.children.length; ++i)
                traverse(node.children[i], level + 1);
        }
        var root = event.mivo.root;
        for (var i = 0; i < root.children.length; ++i)
            traverse(root.children[i], 0);
        alert(lines.join("\n"));
    });
}
