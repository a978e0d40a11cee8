import { DataError, described } from '../load/DataError.mjs';

// Encoded pictures ("idata": [offset, length]): in the data file the picture file's own bytes; in an inline
// page a slice of one Base64 text that holds every picture.

const JPEG = 'image/jpeg';
const PNG = 'image/png';

function checkedRange(idata, size, where) {
  if (!Array.isArray(idata) || idata.length !== 2 || !idata.every((n) => Number.isSafeInteger(n) && n >= 0))
    throw new DataError(`a picture range (${described(idata)}) is not two counts`);
  const [offset, length] = idata;
  if (length === 0 || offset + length > size)
    throw new DataError(`picture at ${offset} of ${length} bytes lies outside the ${size} of the ${where}`);
  return [offset, length];
}

// The data part's bytes at the range, as they are.
export function pictureFromData(idata, dataBytes) {
  const [offset, length] = checkedRange(idata, dataBytes.length, 'data part');
  const bytes = dataBytes.subarray(offset, offset + length);
  return { mime: bytes[0] === 0xff && bytes[1] === 0xd8 ? JPEG : PNG, bytes };
}

// The image text's slice, Base64-decoded. A JPEG's Base64 starts with "/" (its first byte is 0xFF).
export function pictureFromText(idata, imageText) {
  const [offset, length] = checkedRange(idata, imageText.length, 'image text');
  const slice = imageText.substring(offset, offset + length);
  let binary;
  try {
    binary = atob(slice);
  } catch {
    throw new DataError(`picture at ${offset} of the image text is not Base64`);
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return { mime: slice.startsWith('/') ? JPEG : PNG, bytes };
}
