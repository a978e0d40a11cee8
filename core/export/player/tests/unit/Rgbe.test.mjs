import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { decodeRgbe, floatTextureToBytes, floatsToBytes, rgbeScale } from '../../src/decode/Rgbe.mjs';
import { fixtureScenes, readFileForm, readSource, sourceFloats } from './DecodeFixtures.mjs';

test('RGBE pixels are byte × 2^(e − 136), black when e is 0', () => {
  const cases = [
    [[128, 64, 0, 136], [128, 64, 0]],
    [[128, 64, 32, 129], [1, 0.5, 0.25]],
    [[255, 255, 255, 0], [0, 0, 0]],
    [[1, 2, 3, 146], [1024, 2048, 3072]],
  ];
  for (const [pixel, expected] of cases) assert.deepEqual(Array.from(decodeRgbe(new Uint8Array(pixel))), expected);
  assert.equal(rgbeScale(0), 0);
  assert.equal(decodeRgbe(new Uint8Array(8)).length, 6, 'three floats a pixel');
  assert.throws(() => decodeRgbe(new Uint8Array(7)), DataError, 'a pixel cut short');
});

test('floats go to 8 bits clamped to [0, 1]', () => {
  assert.deepEqual(Array.from(floatsToBytes(new Float32Array([-1, 0, 0.5, 1, 7, NaN, Infinity]))),
    [0, 0, 128, 255, 255, 0, 255]);
});

test('float textures go to 8 bits from RGBE or raw floats', () => {
  const raw = new Uint8Array(new Float32Array([0.5, 2, -1, 0.25]).buffer);
  const cases = [
    [new Uint8Array([128, 64, 0, 136]), true, [255, 255, 0]],
    [new Uint8Array([128, 64, 0, 129]), true, [255, 128, 0]],
    [raw, false, [128, 255, 0, 64]],
  ];
  for (const [bytes, rgbe, expected] of cases) assert.deepEqual(Array.from(floatTextureToBytes(bytes, rgbe)), expected);
  assert.throws(() => floatTextureToBytes(raw.subarray(0, 6), false), DataError);
});

// The exporter's cube faces against their source floats: within 1/128 of each pixel's largest channel.
const scenes = fixtureScenes();
test('fixture cube faces decode to their source floats', { skip: scenes.length ? false : 'no fixtures' }, () => {
  let faces = 0;
  for (const scene of scenes) {
    const cubes = readSource(scene).cubes ?? {};
    const { document, block } = readFileForm(scene, 'packed');
    for (const texture of document.textures ?? []) {
      if (!cubes[texture.id] || !Array.isArray(texture.data)) continue;
      texture.data.forEach((offset, face) => {
        const decoded = decodeRgbe(block(offset));
        const source = sourceFloats(cubes[texture.id][face]);
        assert.equal(decoded.length, source.length, `${scene} ${texture.id} face ${face}`);
        for (let pixel = 0; pixel < source.length / 3; ++pixel) {
          const largest = Math.max(source[pixel * 3], source[pixel * 3 + 1], source[pixel * 3 + 2]);
          for (let channel = 0; channel < 3; ++channel) {
            const at = pixel * 3 + channel;
            assert.ok(Math.abs(decoded[at] - source[at]) <= largest / 128 + 1e-30, `${scene} ${texture.id} ${at}`);
          }
        }
        ++faces;
      });
    }
  }
  assert.ok(faces > 0, 'the fixtures hold cube maps');
});
