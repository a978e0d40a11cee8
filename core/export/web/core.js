/*
 * Mivo {{VER_MAJOR}}.{{VER_MINOR}}.{{VER_BUILD}}
 * https://www.mivo.example
 * Copyright (c) {{YEAR}} VeySoftware. All rights reserved.
 */
var Mivo = { version: "{{VER_MAJOR}}.{{VER_MINOR}}.{{VER_BUILD}}", supportHighDPI: $SUPPORT_HI_DPI };
