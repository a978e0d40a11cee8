// How many bytes a zlib stream inflates to, found by walking its deflate codes without writing any output, so that
// zlib.js (which inflates a stream whole) is only handed streams that fit the caller's cap. The walk is stricter
// than zlib.js: codes it would read as nothing, lengths and distances outside the format end here as damage, and
// so do the headers and codes zlib itself refuses, so that both inflaters fail on the same streams.
import { DataError } from './DataError.mjs';

const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163,
  195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049,
  3073, 4097, 6145, 8193, 12289, 16385, 24577];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
const END_OF_BLOCK = 256;

function damaged(what) {
  return new DataError(`damaged zlib stream: ${what}`);
}

// A canonical Huffman code as a lookup on its longest code's worth of bits (deflate writes codes bit-reversed):
// each entry holds the code's length above its symbol, 0 where no code starts.
function huffmanTable(lengths) {
  const maxLength = Math.max(0, ...lengths);
  const counts = new Array(16).fill(0);
  for (const length of lengths) if (length) ++counts[length];
  const next = new Array(16).fill(0);
  for (let length = 1, code = 0; length < 16; ++length) {
    code = (code + counts[length - 1]) << 1;
    next[length] = code;
  }
  const entries = new Uint32Array(1 << maxLength);
  lengths.forEach((length, symbol) => {
    if (!length) return;
    let reversed = 0;
    for (let code = next[length]++, bit = 0; bit < length; ++bit, code >>= 1) reversed = (reversed << 1) | (code & 1);
    for (let at = reversed; at < entries.length; at += 1 << length) entries[at] = (length << 16) | symbol;
  });
  return { entries, maxLength };
}

let fixedTables = null;
function fixedCodes() {
  fixedTables ??= {
    literals: huffmanTable(Array.from({ length: 288 }, (_, s) => (s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8))),
    distances: huffmanTable(new Array(30).fill(5)),
  };
  return fixedTables;
}

class BitReader {
  constructor(bytes, at) {
    this.bytes = bytes;
    this.at = at;
    this.bits = 0;
    this.count = 0;
  }

  read(count) {
    while (this.count < count) {
      if (this.at >= this.bytes.length) throw damaged('the data ends early');
      this.bits |= this.bytes[this.at++] << this.count;
      this.count += 8;
    }
    const value = this.bits & ((1 << count) - 1);
    this.bits >>>= count;
    this.count -= count;
    return value;
  }

  // Near the end of the data fewer bits than the longest code may remain; the code read must fit in them.
  decode({ entries, maxLength }) {
    while (this.count < maxLength && this.at < this.bytes.length) {
      this.bits |= this.bytes[this.at++] << this.count;
      this.count += 8;
    }
    const entry = entries[this.bits & ((1 << maxLength) - 1)];
    const length = entry >>> 16;
    if (length === 0 || length > this.count) throw damaged('a code that no table holds');
    this.bits >>>= length;
    this.count -= length;
    return entry & 0xffff;
  }

  // Drops the rest of the current byte; whole bytes read ahead go back.
  alignToByte() {
    this.at -= this.count >> 3;
    this.bits = 0;
    this.count = 0;
  }
}

// zlib refuses an over-subscribed code and an incomplete one, except a single one-bit code for literals or
// distances (`loneCodeAllowed`); so does the walk, or zlib.js would read what the browser's inflater refuses.
function checkComplete(lengths, loneCodeAllowed) {
  const maxLength = Math.max(0, ...lengths);
  if (maxLength === 0) return;
  let left = 1;
  for (let length = 1; length <= maxLength; ++length) {
    left = (left << 1) - lengths.filter((value) => value === length).length;
    if (left < 0) throw damaged('an over-subscribed code');
  }
  if (left > 0 && !(loneCodeAllowed && maxLength === 1)) throw damaged('an incomplete code');
}

function dynamicCodes(reader) {
  const literalCount = reader.read(5) + 257;
  const distanceCount = reader.read(5) + 1;
  const codeLengthCount = reader.read(4) + 4;
  if (literalCount > 286 || distanceCount > 30) throw damaged('too many codes');
  const codeLengths = new Array(19).fill(0);
  for (let i = 0; i < codeLengthCount; ++i) codeLengths[CODE_LENGTH_ORDER[i]] = reader.read(3);
  checkComplete(codeLengths, false);
  const codeLengthTable = huffmanTable(codeLengths);
  const lengths = [];
  while (lengths.length < literalCount + distanceCount) {
    const symbol = reader.decode(codeLengthTable);
    if (symbol < 16) {
      lengths.push(symbol);
      continue;
    }
    let value = 0;
    let repeat;
    if (symbol === 16) {
      if (lengths.length === 0) throw damaged('a repeat with nothing before it');
      value = lengths[lengths.length - 1];
      repeat = 3 + reader.read(2);
    } else {
      repeat = symbol === 17 ? 3 + reader.read(3) : 11 + reader.read(7);
    }
    if (lengths.length + repeat > literalCount + distanceCount) throw damaged('code lengths past their count');
    for (; repeat > 0; --repeat) lengths.push(value);
  }
  if (!lengths[END_OF_BLOCK]) throw damaged('no end-of-block code');
  const literalLengths = lengths.slice(0, literalCount);
  const distanceLengths = lengths.slice(literalCount);
  checkComplete(literalLengths, true);
  checkComplete(distanceLengths, true);
  return { literals: huffmanTable(literalLengths), distances: huffmanTable(distanceLengths) };
}

// The inflated length of the zlib stream `bytes` (its checksum is not read); a DataError as soon as it passes
// `cap`, or at the first damage found.
export function inflatedSize(bytes, cap) {
  // Deflate, a window of at most 32 KiB, a sound check and no preset dictionary.
  if (bytes.length < 2 || (bytes[0] & 0x0f) !== 8 || bytes[0] >> 4 > 7 || ((bytes[0] << 8) | bytes[1]) % 31 !== 0 ||
    bytes[1] & 0x20)
    throw damaged('not a zlib header');
  const reader = new BitReader(bytes, 2);
  let size = 0;
  const grow = (count) => {
    size += count;
    if (size > cap) throw new DataError(`a zlib stream inflates to more than ${cap} bytes`);
  };
  for (let last = 0; !last; ) {
    last = reader.read(1);
    const type = reader.read(2);
    if (type === 0) {
      reader.alignToByte();
      const length = reader.read(16);
      if ((reader.read(16) ^ 0xffff) !== length) throw damaged('a stored block\'s length check fails');
      if (reader.at + length > bytes.length) throw damaged('the data ends early');
      reader.at += length;
      grow(length);
      continue;
    }
    if (type === 3) throw damaged('an unknown block type');
    const { literals, distances } = type === 1 ? fixedCodes() : dynamicCodes(reader);
    for (;;) {
      const symbol = reader.decode(literals);
      if (symbol < END_OF_BLOCK) {
        grow(1);
        continue;
      }
      if (symbol === END_OF_BLOCK) break;
      const code = symbol - 257;
      if (code >= LENGTH_BASE.length) throw damaged('an unknown length code');
      const length = LENGTH_BASE[code] + reader.read(LENGTH_EXTRA[code]);
      const distanceCode = reader.decode(distances);
      if (distanceCode >= DISTANCE_BASE.length) throw damaged('an unknown distance code');
      const distance = DISTANCE_BASE[distanceCode] + reader.read(distanceCode < 4 ? 0 : (distanceCode >> 1) - 1);
      if (distance > size) throw damaged('a distance before the start');
      grow(length);
    }
  }
  return size;
}
