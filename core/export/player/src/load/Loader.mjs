// Reads a scene's description and data part from the inline page's texts or from the packed data file.
import { concatBytes } from './Bytes.mjs';
import { DataError, described } from './DataError.mjs';
import { inflateDescription } from './Inflate.mjs';

// The longest version text the version screen shows as it is.
const VERSION_TEXT_LENGTH = 32;

// Data written for another player version: the version screen names it, or its kind and size when it is no
// version text.
export class VersionMismatch extends Error {
  constructor(version) {
    const text = typeof version === 'string' && version.length <= VERSION_TEXT_LENGTH ? version : described(version);
    super(`the data is of version ${text}`);
    this.name = 'VersionMismatch';
    this.version = text;
  }
}

// A text of byte values, as atob gives it, as bytes.
export function byteTextToBytes(text) {
  if (typeof text !== 'string') throw new DataError('an inline text is missing');
  const bytes = new Uint8Array(text.length);
  for (let at = 0; at < text.length; ++at) {
    const code = text.charCodeAt(at);
    if (code > 255) throw new DataError('an inline text holds a character that is no byte');
    bytes[at] = code;
  }
  return bytes;
}

// TextDecoder's "latin1" is windows-1252, which reads the bytes 0x80 to 0x9F as other characters, these in order.
const WINDOWS_1252_HIGH = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d' +
  '\u017d\u008f\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const HIGH_BYTES = new Map([...WINDOWS_1252_HIGH].map((character, index) => [character, String.fromCharCode(0x80 + index)]));

// One character per byte, so texts keep their UTF-8 bytes until their keys decode them. The browser's decoder makes
// the text in one pass (building it from character codes took a third of a second for 16 MB); the few characters
// it reads otherwise are turned back into their bytes.
export function bytesToByteText(bytes) {
  const text = new TextDecoder('latin1').decode(bytes);
  return /[^\0-\xff]/.test(text) ? text.replace(/[^\0-\xff]/g, (character) => HIGH_BYTES.get(character)) : text;
}

// JSON.parse spends its time and memory on the objects and lists a text opens: "{}" takes two bytes there and tens
// in the heap. The exporter spends at least 12 bytes on each it writes (its densest, a snapshot's geometry states,
// are objects under 8-character ids, 14 bytes at the least), so a description may open one for every 12 bytes;
// one of up to 1 MiB parses in milliseconds whatever it holds.
const BYTES_PER_CONTAINER = 12;
const SMALL_DESCRIPTION_BYTES = 1 << 20;

function checkContainers(bytes) {
  if (bytes.length <= SMALL_DESCRIPTION_BYTES) return;
  const allowed = Math.floor(bytes.length / BYTES_PER_CONTAINER);
  let count = 0;
  let inString = false;
  for (let at = 0; at < bytes.length; ++at) {
    const byte = bytes[at];
    if (inString) {
      // A backslash escapes the next byte; a quote ends the string.
      if (byte === 0x5c) ++at;
      else if (byte === 0x22) inString = false;
    } else if (byte === 0x22) {
      inString = true;
    } else if ((byte === 0x7b || byte === 0x5b) && ++count > allowed) {
      throw new DataError(`the description of ${bytes.length} bytes opens more than ${allowed} objects and lists`);
    }
  }
}

async function parseDescription(stream, version) {
  const bytes = await inflateDescription(stream);
  checkContainers(bytes);
  const text = bytesToByteText(bytes);
  let description;
  try {
    description = JSON.parse(text);
  } catch (error) {
    throw new DataError(`the description is no JSON: ${error.message}`);
  }
  if (description === null || typeof description !== 'object' || Array.isArray(description)) {
    throw new DataError('the description is no object');
  }
  if (description.version !== version) throw new VersionMismatch(description.version);
  return description;
}

// The inline form: [sceneInfo, sceneData, sceneData2].
export async function readInline(data, version) {
  if (!Array.isArray(data) || data.length < 3) throw new DataError('the inline data is not three texts');
  const [sceneInfo, sceneData, sceneData2] = data;
  if (typeof sceneData2 !== 'string') throw new DataError('the inline picture text is missing');
  const description = await parseDescription(byteTextToBytes(sceneInfo), version);
  return { description, dataPart: byteTextToBytes(sceneData), imageText: sceneData2 };
}

// The file form: N1 and N2 (little-endian 32-bit), N1 bytes of description stream, N2 bytes of data part.
export async function readDataFile(bytes, version) {
  if (bytes.length < 8) throw new DataError(`a data file of ${bytes.length} bytes has no header`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const n1 = view.getUint32(0, true);
  const n2 = view.getUint32(4, true);
  if (n1 + n2 + 8 !== bytes.length) {
    throw new DataError(`a data file of ${bytes.length} bytes announces ${n1} + ${n2} + 8`);
  }
  const description = await parseDescription(bytes.subarray(8, 8 + n1), version);
  return { description, dataPart: bytes.subarray(8 + n1), imageText: null };
}

// Downloads the data file, reporting 0.5 × loaded / total while that is computable and loaded stays within
// total (a compressed transfer counts decoded bytes against the compressed length); else progress holds.
export async function download(url, onProgress, fetchFunction = fetch) {
  let response;
  try {
    response = await fetchFunction(url, { credentials: 'same-origin' });
  } catch (error) {
    throw new DataError(`the data file could not be fetched: ${error.message}`);
  }
  if (!response.ok) throw new DataError(`the data file could not be fetched: HTTP ${response.status}`);
  const total = Number(response.headers.get('Content-Length'));
  const computable = Number.isFinite(total) && total > 0;
  try {
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let loaded = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      if (computable && loaded <= total) onProgress(0.5 * (loaded / total));
    }
    return concatBytes(chunks, loaded);
  } catch (error) {
    if (error instanceof RangeError) throw new DataError(`the data file does not fit in memory: ${error.message}`);
    throw new DataError(`the data file's download failed: ${error.message}`);
  }
}
