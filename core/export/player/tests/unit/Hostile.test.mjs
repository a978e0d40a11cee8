// Hostile and damaged data files end on their screen within a time and memory bound, on both inflaters. Each file
// loads in a process of its own (tests/support/loadInNode.mjs), whose heap is capped at the bound, so a file that
// would run away fails here instead of taking the machine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fixtureScenes, readFixture } from '../browser/support/fixtures.mjs';
import { HOSTILE_FILES, HOSTILE_SCENE } from '../browser/support/hostileFiles.mjs';

const LOADER = fileURLToPath(new URL('../support/loadInNode.mjs', import.meta.url));
const TIME_BOUND_MS = 2000;
const MEMORY_BOUND_MB = 512;
const INFLATERS = [['DecompressionStream', []], ['zlib.js', ['--zlibjs']]];

const skip = fixtureScenes().includes(HOSTILE_SCENE)
  ? false
  : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';
const fixture = skip ? null : readFixture(HOSTILE_SCENE);

function load(files, flags) {
  // One garbage collector thread, so that the process's processor time is the page's one thread's work.
  const args = [`--max-old-space-size=${MEMORY_BOUND_MB}`, '--single-threaded-gc', LOADER, ...files, ...flags];
  // Far past the bound, so that a runaway load ends the check rather than hanging it.
  const run = spawnSync(process.execPath, args, { encoding: 'utf8', timeout: 30 * TIME_BOUND_MS });
  assert.equal(run.status, 0, `the loader ended with ${run.status ?? run.signal}: ${run.stderr.slice(-2000)}`);
  return JSON.parse(run.stdout);
}

for (const [name, { what, ends, message, merge, build }] of Object.entries(HOSTILE_FILES)) {
  test(`${what} ends ${ends === 'loaded' ? 'loaded' : `on the ${ends}`} within ${TIME_BOUND_MS} ms and ${MEMORY_BOUND_MB} MB`,
    { skip }, (t) => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-hostile-'));
      t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
      const write = (base, bytes) => {
        const file = path.join(folder, `${base}.mivoDat`);
        fs.writeFileSync(file, bytes);
        return file;
      };
      const file = write(name, build(fixture));
      const files = merge ? [write(HOSTILE_SCENE, fixture.bytes), '--merge', file] : [file];
      for (const [inflater, flags] of INFLATERS) {
        const where = `${name} with ${inflater}`;
        const result = load(files, flags);
        t.diagnostic(`${where}: ${result.ends} in ${Math.round(result.milliseconds)} ms, ${Math.round(result.peakBytes / 2 ** 20)} MB`);
        assert.equal(result.ends, ends, `${where}: ${result.message}`);
        if (message) assert.match(result.message, message, where);
        assert.ok(result.milliseconds < TIME_BOUND_MS, `${where}: ${Math.round(result.milliseconds)} ms`);
        const megabytes = result.peakBytes / 2 ** 20;
        assert.ok(megabytes < MEMORY_BOUND_MB, `${where}: ${Math.round(megabytes)} MB at the peak`);
        assert.equal(result.polluted, false, `${where}: Object.prototype gained a key`);
      }
    });
}
