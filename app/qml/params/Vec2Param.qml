// Editors of "x" and "y" over a Vec2ParamProxy.
VectorParam {
    keys: ["x", "y"]
}
