import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeText } from '../../src/decode/Text.mjs';

// What JSON.parse of the inflated description gives: one character per byte.
const byteText = (text) => String.fromCharCode(...new TextEncoder().encode(text));

test('texts decode from UTF-8 bytes and the four entities', () => {
  const cases = [
    [byteText('Café ✓'), 'Café ✓'],
    [byteText('日本 😀'), '日本 😀'],
    ['a &amp; b &lt;c&gt; &quot;d&quot;', 'a & b <c> "d"'],
    ['&amp;lt;', '&lt;'],
    ['it&#39;s', 'it&#39;s'],
    ['', ''],
  ];
  for (const [input, expected] of cases) assert.equal(decodeText(input), expected);
});

test('invalid UTF-8 gives replacement characters, never an error', () => {
  const cases = [
    ['\xff', '\ufffd'],
    ['a\xc3', 'a\ufffd'],
    ['\xe2\x9c', '\ufffd'],
    ['\u0100', '\ufffd'],
  ];
  for (const [input, expected] of cases) assert.equal(decodeText(input), expected, JSON.stringify(input));
});
