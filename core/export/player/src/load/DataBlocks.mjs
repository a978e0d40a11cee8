// The data part's blocks: a little-endian 32-bit length L at the offset, then an L-byte zlib stream. Each block
// inflates once per offset however many keys share it, and only to the size its key needs.
import { DataError, described } from './DataError.mjs';
import { inflate } from './Inflate.mjs';

export class DataBlocks {
  constructor(dataPart) {
    this.data = dataPart;
    this.decoded = new Map();
  }

  // The stream's bytes at `offset`, checked against the data part before anything is read.
  stream(offset) {
    const data = this.data;
    if (!Number.isSafeInteger(offset) || offset < 0 || offset + 4 > data.length) {
      throw new DataError(`a block offset (${described(offset)}) lies outside the data part of ${data.length} bytes`);
    }
    const length = (data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) | (data[offset + 3] << 24)) >>> 0;
    if (offset + 4 + length > data.length) {
      throw new DataError(`the block at ${offset} of ${length} bytes passes the data part's end`);
    }
    return data.subarray(offset + 4, offset + 4 + length);
  }

  decode(offset, cap, check) {
    let entry = this.decoded.get(offset);
    if (!entry) {
      let promise;
      try {
        promise = inflate(this.stream(offset), cap);
      } catch (error) {
        promise = Promise.reject(error);
      }
      entry = promise;
      this.decoded.set(offset, entry);
    }
    // Keys sharing a block may disagree on its size: each read checks the bytes against its own key.
    return entry.then((bytes) => {
      check(bytes);
      return bytes;
    });
  }

  // The block at `offset`, which must inflate to exactly `size` bytes.
  read(offset, size) {
    return this.decode(offset, size, (bytes) => {
      if (bytes.length !== size) {
        throw new DataError(`the block at ${offset} inflates to ${bytes.length} bytes, not ${size}`);
      }
    });
  }

  // The block at `offset` for keys that give no exact size: at most `cap` bytes.
  readAtMost(offset, cap) {
    return this.decode(offset, cap, (bytes) => {
      if (bytes.length > cap) throw new DataError(`the block at ${offset} inflates to more than ${cap} bytes`);
    });
  }

  // Forgets the decoded blocks once they are uploaded; a later read decodes again.
  drop() {
    this.decoded.clear();
  }
}
