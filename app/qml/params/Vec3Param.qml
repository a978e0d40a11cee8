// Editors of "x", "y" and "z" over a Vec3ParamProxy.
VectorParam {
    keys: ["x", "y", "z"]
}
