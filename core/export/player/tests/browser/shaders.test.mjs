// Every program variant the player builds compiles and links under WebGL 1 from the shader texts the exporter
// embeds: the same sources the viewport compiles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes, readBlock, readFixture } from './support/fixtures.mjs';

const SOURCE_FOLDER = fileURLToPath(new URL('../../src/', import.meta.url));
const PAGE = '<!doctype html><meta charset="utf-8"><title>shaders</title><canvas width="16" height="16"></canvas>';
const NAMED_BITS = 41;
const PLAYER_BITS = [22, 23, 25, 38, 40];
const BACKGROUND_DEFS = [0, 1, 2, 4, 8, 16, 33, 1 + 2 ** 22];
// The blend source picks its pass by the first of its switches it finds; THRESHOLD and LEVEL refine BLUR.
const BLEND_DEFINES = {
  BLUR: ['BLUR'],
  THRESHOLD: ['BLUR', 'THRESHOLD'],
  LEVEL_THRESHOLD: ['BLUR', 'LEVEL', 'THRESHOLD'],
  GLOW: ['GLOW'],
  CLIP: ['CLIP'],
  MIX: ['MIX'],
  AREA: ['AREA'],
};

const browser = useBrowser();
const server = useServer({ '/shaders.html': PAGE, '/src': { folder: SOURCE_FOLDER } });
const scenes = fixtureScenes();
const skip = scenes.length ? false : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';

// The six texts of the first fixture, checked to be the same in every fixture.
function shaderTexts() {
  const read = (fixture) => fixture.description.shaders.map((offset) => readBlock(fixture.data, offset).toString('utf8'));
  const [first, ...others] = scenes.map((scene) => readFixture(scene));
  const texts = read(first);
  for (const other of others) assert.deepEqual(read(other), texts, `${other.scene} embeds other shader texts`);
  const [backgroundVs, backgroundFs, materialVs, materialFs, blendVs, blendFs] = texts;
  return {
    background: { vertex: backgroundVs, fragment: backgroundFs },
    material: { vertex: materialVs, fragment: materialFs },
    blend: { vertex: blendVs, fragment: blendFs },
  };
}

// The "defs" of every material layer and background the fixtures hold.
function fixtureDefs() {
  const materials = new Set();
  const backgrounds = new Set();
  for (const scene of scenes) {
    const { description } = readFixture(scene);
    if (description.background?.defs !== undefined) backgrounds.add(description.background.defs);
    for (const material of Object.values(description.materialsDict ?? {})) {
      for (const layer of material.layers ?? []) materials.add(layer.defs ?? 0);
    }
  }
  return { materials: [...materials], backgrounds: [...backgrounds] };
}

// Builds every job in the page: all requested first, then settled, then read. Returns the failed ones.
async function buildInPage(page, sources, jobs) {
  return page.evaluate(
    async ({ sources, jobs }) => {
      const { defineLines } = await import('/src/gl/Defines.mjs');
      const { shaderSources, fragmentHasHighPrecision } = await import('/src/gl/ShaderSource.mjs');
      const { ProgramCache } = await import('/src/gl/ProgramCache.mjs');
      const gl = document.querySelector('canvas').getContext('webgl');
      const cache = new ProgramCache(gl);
      const highPrecision = fragmentHasHighPrecision(gl);
      const handles = jobs.map((job) => {
        const defines = job.names
          ? job.names.map((name) => `#define ${name}\n`).join('')
          : defineLines(job.defs, job.extraBits ?? []);
        const source = sources[job.source];
        const texts = shaderSources(source.vertex, source.fragment, defines, highPrecision && !job.mediumOnly);
        return cache.request(texts.vertex, texts.fragment, job.label);
      });
      await cache.settle();
      return {
        programs: new Set(handles).size,
        failures: jobs
          .map((job, index) => ({ job: job.label, state: handles[index].state, log: handles[index].log }))
          .filter((result) => result.state !== 'ready'),
      };
    },
    { sources, jobs },
  );
}

function assertAllBuilt({ programs, failures }, jobs) {
  assert.ok(programs > jobs.length / 2, `${programs} distinct programs of ${jobs.length} jobs`);
  const report = failures.map((failure) => `${failure.job} (${failure.state}):\n${failure.log}`).join('\n\n');
  assert.equal(failures.length, 0, `programs failed to build:\n${report}`);
}

test('every background, blend and material variant compiles and links under WebGL 1', { skip }, async (t) => {
  const { page } = await browser.newPage(t);
  await page.goto(server.url('/shaders.html'));
  await assertWebGL(page);
  const sources = shaderTexts();
  const defs = fixtureDefs();
  const jobs = [];
  for (const value of new Set([...BACKGROUND_DEFS, ...defs.backgrounds])) {
    jobs.push({ source: 'background', defs: value, label: `background defs ${value}` });
  }
  for (const [name, names] of Object.entries(BLEND_DEFINES)) jobs.push({ source: 'blend', names, label: `blend ${name}` });
  for (let bit = 0; bit < NAMED_BITS; ++bit) {
    jobs.push({ source: 'material', defs: 2 ** bit, label: `material bit ${bit}` });
  }
  for (const value of defs.materials) {
    jobs.push({ source: 'material', defs: value, label: `material defs ${value}` });
    jobs.push({ source: 'material', defs: value, mediumOnly: true, label: `material defs ${value} in mediump` });
    jobs.push({ source: 'material', defs: value, extraBits: PLAYER_BITS, label: `material defs ${value} + player bits` });
    for (const bit of PLAYER_BITS) {
      jobs.push({ source: 'material', defs: value, extraBits: [bit], label: `material defs ${value} + bit ${bit}` });
    }
  }
  assertAllBuilt(await buildInPage(page, sources, jobs), jobs);
});

test('a program that fails to build is reported once with its log and leaves the others ready', { skip }, async (t) => {
  const warning = 'Mivo: the program broken blend failed to build';
  const { page, warnings } = await browser.newPage(t, { expectedWarnings: [warning] });
  await page.goto(server.url('/shaders.html'));
  await assertWebGL(page);
  const { blend } = shaderTexts();
  const sources = { blend, broken: { vertex: blend.vertex, fragment: `${blend.fragment}\nvoid main() {}\n` } };
  const jobs = [
    { source: 'broken', names: [], label: 'broken blend' },
    { source: 'broken', names: [], label: 'broken blend again' },
    { source: 'blend', names: ['MIX'], label: 'blend MIX' },
  ];
  const { programs, failures } = await buildInPage(page, sources, jobs);
  assert.equal(programs, 2, 'the same texts give the same program');
  assert.deepEqual(failures.map((failure) => failure.job), ['broken blend', 'broken blend again']);
  assert.match(failures[0].log, /fragment: .*main/s);
  assert.equal(warnings.filter((text) => text.includes(warning)).length, 1, 'one warning for the failed program');
});
