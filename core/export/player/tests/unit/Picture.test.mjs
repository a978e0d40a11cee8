import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { pictureFromData, pictureFromText } from '../../src/decode/Picture.mjs';
import { fixtureScenes, readFileForm, readInlineForm } from './DecodeFixtures.mjs';

test('the MIME type follows the first bytes', () => {
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0]);
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
  const cases = [
    [pictureFromData([0, 4], jpeg), 'image/jpeg', jpeg],
    [pictureFromData([0, 4], png), 'image/png', png],
    [pictureFromText([4, 8], `AAAA${Buffer.from(jpeg).toString('base64')}`), 'image/jpeg', jpeg],
    [pictureFromText([0, 8], Buffer.from(png).toString('base64')), 'image/png', png],
  ];
  for (const [picture, mime, bytes] of cases) {
    assert.equal(picture.mime, mime);
    assert.deepEqual(Array.from(picture.bytes), Array.from(bytes));
  }
});

test('a range outside its input or not Base64 is a data error', () => {
  const data = new Uint8Array(10);
  const cases = [
    () => pictureFromData([8, 3], data),
    () => pictureFromData([0, 0], data),
    () => pictureFromData([-1, 2], data),
    () => pictureFromData([0.5, 2], data),
    () => pictureFromData('0,2', data),
    () => pictureFromText([0, 8], 'AAAA'),
    () => pictureFromText([0, 4], 'A*A='),
  ];
  for (const decode of cases) assert.throws(decode, DataError, decode.toString());
});

const scenes = fixtureScenes();
// The inline export against its own packed data: each export numbers its textures afresh.
test('both forms of every fixture picture give the same bytes', { skip: scenes.length ? false : 'no fixtures' }, () => {
  let pictures = 0;
  for (const scene of scenes) {
    const file = readFileForm(scene, 'inline');
    const inline = readInlineForm(scene);
    const ranges = new Map((file.document.textures ?? []).map((texture) => [texture.id, texture.idata]));
    for (const texture of inline.document.textures ?? []) {
      if (!texture.idata) continue;
      const fromText = pictureFromText(texture.idata, inline.imageText);
      const fromData = pictureFromData(ranges.get(texture.id), file.data);
      assert.equal(fromText.mime, fromData.mime, `${scene} ${texture.id}`);
      assert.ok(Buffer.from(fromText.bytes).equals(Buffer.from(fromData.bytes)), `${scene} ${texture.id}`);
      ++pictures;
    }
  }
  assert.ok(pictures > 0, 'the fixtures hold pictures');
});
