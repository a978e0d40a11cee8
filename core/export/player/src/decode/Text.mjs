// The description's JSON is inflated to bytes and parsed one character per byte, so its texts arrive as
// UTF-8 byte strings; the exporter also escapes four characters as entities.

const ENTITIES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"' };

// Invalid sequences become U+FFFD rather than an error: a damaged label must not stop the scene.
export function decodeUtf8Bytes(byteText) {
  const bytes = new Uint8Array(byteText.length);
  for (let i = 0; i < byteText.length; ++i) {
    const code = byteText.charCodeAt(i);
    // A character past one byte cannot come from a byte string: keep it out of the bytes as invalid.
    bytes[i] = code <= 0xff ? code : 0xff;
  }
  return new TextDecoder('utf-8', { fatal: false, ignoreBOM: true }).decode(bytes);
}

export function decodeEntities(text) {
  return text.replace(/&(?:amp|lt|gt|quot);/g, (entity) => ENTITIES[entity]);
}

export function decodeText(byteText) {
  return decodeEntities(decodeUtf8Bytes(String(byteText)));
}
