// Inflates zlib streams (checksum included) without ever holding more than the caller's cap: the browser's own
// DecompressionStream read chunk by chunk where it exists, else zlib.js (global `Zlib`, prepended to the bundle)
// once a walk over the stream's codes has found that it fits.
import { concatBytes } from './Bytes.mjs';
import { DataError } from './DataError.mjs';
import { inflatedSize } from './DeflateSize.mjs';

// The description's JSON, inflated: the page holds it as one string, one character per byte, and parses it in one
// go. The exporter writes none longer (WebDescriptionMaximumBytes in core/export/web/WebDataBlob.h): 32 MiB, what a
// page parses in a second or so within some hundreds of MB. It holds about 100,000 mesh nodes as the exporter
// writes them (270 to 630 bytes each in the fixture exports), or MAX_NODES of its shortest node objects.
export const DESCRIPTION_CAP = 32 * 1024 * 1024;

// Feeds `source` to `writer` one chunk at a time, each only once the previous one is consumed, so a stream cut
// short by its reader leaves the rest of its input unread. Its failures reach the reader through the stream.
async function feed(source, writer, stopped) {
  const input = source.getReader();
  try {
    for (;;) {
      const { done, value } = await input.read();
      if (stopped()) break;
      if (done) {
        await writer.close();
        return;
      }
      await writer.write(value);
    }
  } catch {
    // The readable side reports it.
  }
  input.cancel().catch(() => {});
}

// Reads the inflated `source` (a stream of compressed chunks), cancelled as soon as the output passes `cap`.
export async function inflateStream(source, cap) {
  const decompression = new DecompressionStream('deflate');
  const reader = decompression.readable.getReader();
  let stopped = false;
  feed(source, decompression.writable.getWriter(), () => stopped);
  const chunks = [];
  let total = 0;
  try {
    for (;;) {
      let step;
      try {
        step = await reader.read();
      } catch (error) {
        throw new DataError(`damaged zlib stream: ${error.message}`);
      }
      if (step.done) return concatBytes(chunks, total);
      total += step.value.length;
      if (total > cap) throw new DataError(`a zlib stream inflates to more than ${cap} bytes`);
      chunks.push(step.value);
    }
  } finally {
    stopped = true;
    reader.cancel().catch(() => {});
  }
}

// zlib.js inflates a stream whole, so it gets only streams the walk found within the cap, and a buffer of
// exactly their size.
export function inflateWithZlib(bytes, cap, zlib = globalThis.Zlib) {
  const size = inflatedSize(bytes, cap);
  try {
    return new zlib.Inflate(bytes, { verify: true, bufferSize: size }).decompress();
  } catch (error) {
    throw new DataError(`damaged zlib stream: ${error.message}`);
  }
}

// The browser's inflater inflates each piece it is given whole before any of its output can be read, a thousand
// times the piece's size at most: pieces of this size keep what it inflates past a cap to some MB. A Blob's stream
// hands it the whole stream at once.
const PIECE_BYTES = 16 * 1024;

function inPieces(bytes) {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) controller.close();
      else controller.enqueue(bytes.subarray(at, (at += PIECE_BYTES)));
    },
  });
}

// The inflated bytes of the zlib stream `bytes`, at most `cap` of them, else a DataError.
export async function inflate(bytes, cap) {
  if (typeof DecompressionStream === 'function') return inflateStream(inPieces(bytes), cap);
  return inflateWithZlib(bytes, cap);
}

// The description's bytes, at most DESCRIPTION_CAP, else a DataError. Its codes are walked first on either path: a
// description past the cap is found in some milliseconds that way, where the browser's inflater spends most of a
// second inflating up to the cap.
export async function inflateDescription(bytes) {
  if (typeof DecompressionStream !== 'function') return inflateWithZlib(bytes, DESCRIPTION_CAP);
  inflatedSize(bytes, DESCRIPTION_CAP);
  return inflateStream(inPieces(bytes), DESCRIPTION_CAP);
}
