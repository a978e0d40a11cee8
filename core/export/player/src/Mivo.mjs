// The `Mivo` namespace. LoadCoreJS writes the program's version into the markers and the export's hi-DPI choice
// over the token.
export const Mivo = {
  version: '{{VER_MAJOR}}.{{VER_MINOR}}.{{VER_BUILD}}',
  supportHighDPI: $SUPPORT_HI_DPI,
};
