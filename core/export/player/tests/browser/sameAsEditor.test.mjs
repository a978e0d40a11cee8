// What the page shows is what the editor shows: scenes the WebEditorPictures program built, exported and rendered
// with the editor's own renderer (after its accumulation, at the camera's aspect), drawn again by the page at a
// device pixel ratio of 1 and compared pixel by pixel. The figures of every scene are printed; a failing scene
// leaves the page's picture and the difference beside the editor's, in the build tree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { decodePng } from './support/pixels.mjs';
import { addScene, loadScene, openScenePage } from './support/scenes.mjs';

const PICTURES = process.env.MIVO_EDITOR_PICTURES;
const SCENES = ['materials-floor', 'mirror-sphere', 'decal-sphere', 'mirrored-node'];
const skip = PICTURES && fs.existsSync(PICTURES) ? false : 'the editor\'s pictures are missing (MIVO_EDITOR_PICTURES)';
// Two renderers, two rasterizers: edges and sampling may differ a little, the picture may not.
const CHANNEL_TOLERANCE = 8;
const MIN_AGREEING_SHARE = 0.97;
const MAX_MEAN_DIFFERENCE = 2;
const FADE_IN_AND_ACCUMULATION_MS = 2500;
// The page's overlays are not part of the canvas.
const HIDE_OVERLAYS = '.mivo-fullscreen, .mivo-ul, .mivo-progressBar { visibility: hidden !important; }';

const browser = useBrowser();
const server = useServer();

// Share of pixels whose RGB channels all lie within the tolerance, the mean channel difference, and a picture of
// the differences (scaled up four times, so small ones show).
function compare(editor, page) {
  const difference = new PNG({ width: editor.width, height: editor.height });
  let agreeing = 0;
  let total = 0;
  for (let at = 0; at < editor.data.length; at += 4) {
    let largest = 0;
    for (let channel = 0; channel < 3; ++channel) {
      const delta = Math.abs(editor.data[at + channel] - page.data[at + channel]);
      largest = Math.max(largest, delta);
      total += delta;
      difference.data[at + channel] = Math.min(255, 4 * delta);
    }
    difference.data[at + 3] = 255;
    if (largest <= CHANNEL_TOLERANCE) ++agreeing;
  }
  const pixels = editor.width * editor.height;
  return { share: agreeing / pixels, mean: total / (3 * pixels), difference };
}

for (const scene of SCENES) {
  test(`the page draws ${scene} as the editor does`, { skip }, async (t) => {
    const folder = path.join(PICTURES, scene);
    const editor = decodePng(fs.readFileSync(path.join(folder, 'editor.png')));
    const { page } = await openScenePage(browser, t, { width: editor.width, height: editor.height });
    await loadScene(page, addScene(server, scene, fs.readFileSync(path.join(folder, `${scene}.mivoDat`))));
    await assertWebGL(page);
    await runFor(page, FADE_IN_AND_ACCUMULATION_MS);
    const drawn = decodePng(await page.locator('canvas.mivo-canvas').screenshot({ animations: 'disabled', style: HIDE_OVERLAYS }));
    assert.deepEqual([drawn.width, drawn.height], [editor.width, editor.height], 'the canvas is the editor\'s size');

    const { share, mean, difference } = compare(editor, drawn);
    const figures = `${scene}: ${(100 * share).toFixed(2)} % of the pixels within ${CHANNEL_TOLERANCE}/255, ` +
      `mean difference ${mean.toFixed(2)}/255`;
    console.log(figures);
    if (share < MIN_AGREEING_SHARE || mean > MAX_MEAN_DIFFERENCE) {
      fs.writeFileSync(path.join(folder, 'page.png'), PNG.sync.write(drawn));
      fs.writeFileSync(path.join(folder, 'difference.png'), PNG.sync.write(difference));
      assert.fail(`${figures}; see editor.png, page.png and difference.png in ${folder}`);
    }
  });
}
