// Everything wrong with a data file or an inline page (bad offsets, sizes, streams, versions of keys) ends
// on the data screen through this one type, so a loader can tell it from a fault of the player itself.
export class DataError extends Error {
  constructor(message) {
    super(message);
    this.name = 'DataError';
  }
}

// A value of the data as an error text names it: a number as it is, anything else by its kind and size. The value
// itself may be huge, or nested deeper than any conversion to text can follow.
export function described(value) {
  const count = (number, noun) => `${number} ${noun}${number === 1 ? '' : 's'}`;
  if (Array.isArray(value)) return `a list of ${count(value.length, 'item')}`;
  if (typeof value === 'string') return `a text of ${count(value.length, 'character')}`;
  if (value !== null && typeof value === 'object') return `an object of ${count(Object.keys(value).length, 'key')}`;
  return String(value);
}
