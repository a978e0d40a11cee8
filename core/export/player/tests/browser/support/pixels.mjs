// Pixel probes of screenshots and comparison with the reviewed baselines in tests/browser/baselines/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import pixelmatch from 'pixelmatch';

export const BASELINES = fileURLToPath(new URL('../baselines/', import.meta.url));
const THRESHOLD = 0.1;
const MAX_DIFFERING = 0.005;

// Where failed comparisons leave their pictures for review.
export function outputFolder() {
  const folder = process.env.MIVO_BROWSER_OUTPUT ?? path.join(os.tmpdir(), 'mivo-browser-output');
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

export function decodePng(bytes) {
  return PNG.sync.read(Buffer.from(bytes));
}

// [r, g, b, a] of the pixel at (x, y) of a PNG screenshot (bytes or a decoded picture).
export function probe(screenshot, x, y) {
  const picture = screenshot.data && screenshot.width ? screenshot : decodePng(screenshot);
  assert.ok(x >= 0 && y >= 0 && x < picture.width && y < picture.height, `probe (${x}, ${y}) outside the picture`);
  const at = (y * picture.width + x) * 4;
  return Array.from(picture.data.subarray(at, at + 4));
}

// Whether each channel lies within tolerance of the expected one.
export function nearColor(actual, expected, tolerance) {
  return expected.every((value, index) => Math.abs(actual[index] - value) <= tolerance);
}

// How many pixels of two decoded pictures of one size differ by more than `tolerance` in a channel, and the centre
// of those that do (null when none does).
export function changedRegion(before, after, tolerance) {
  let [count, sumX, sumY] = [0, 0, 0];
  for (let y = 0; y < before.height; ++y) {
    for (let x = 0; x < before.width; ++x) {
      const at = (y * before.width + x) * 4;
      if (nearColor(Array.from(before.data.subarray(at, at + 4)), Array.from(after.data.subarray(at, at + 4)), tolerance)) continue;
      [count, sumX, sumY] = [count + 1, sumX + x, sumY + y];
    }
  }
  return { count, centre: count ? [Math.round(sumX / count), Math.round(sumY / count)] : null };
}

export function assertColor(actual, expected, tolerance, where = '') {
  assert.ok(nearColor(actual, expected, tolerance), `${where} colour ${actual} is not within ${tolerance} of ${expected}`);
}

// Compares a PNG screenshot with the baseline of that name; without a baseline the candidate is saved for review
// and the check fails.
export function assertMatchesBaseline(screenshot, name, baselines = BASELINES) {
  const actual = decodePng(screenshot);
  const baselineFile = path.join(baselines, `${name}.png`);
  const output = outputFolder();
  if (!fs.existsSync(baselineFile)) {
    const candidate = path.join(output, `${name}.candidate.png`);
    fs.writeFileSync(candidate, PNG.sync.write(actual));
    assert.fail(`no baseline ${baselineFile}; the candidate for review is ${candidate}`);
  }
  const expected = decodePng(fs.readFileSync(baselineFile));
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], `${name}: size`);
  const diff = new PNG({ width: actual.width, height: actual.height });
  const differing = pixelmatch(actual.data, expected.data, diff.data, actual.width, actual.height, {
    threshold: THRESHOLD,
  });
  const share = differing / (actual.width * actual.height);
  if (share > MAX_DIFFERING) {
    const actualFile = path.join(output, `${name}.actual.png`);
    const diffFile = path.join(output, `${name}.diff.png`);
    fs.writeFileSync(actualFile, PNG.sync.write(actual));
    fs.writeFileSync(diffFile, PNG.sync.write(diff));
    assert.fail(`${name}: ${(share * 100).toFixed(2)} % of the pixels differ (see ${actualFile} and ${diffFile})`);
  }
}
