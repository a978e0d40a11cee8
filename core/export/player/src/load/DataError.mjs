// Everything wrong with a data file or an inline page (bad offsets, sizes, streams, versions of keys) ends
// on the data screen through this one type, so a loader can tell it from a fault of the player itself.
export class DataError extends Error {
  constructor(message) {
    super(message);
    this.name = 'DataError';
  }
}
