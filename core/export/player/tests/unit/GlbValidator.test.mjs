// The exporter's binary glTF fixtures through the Khronos validator: no error and no warning in any of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import validator from 'gltf-validator';
import { glbFixtures } from '../browser/support/fixtures.mjs';

const files = glbFixtures();
const skip = files.length > 0 ? false : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';

test('the fixtures hold GLB files', { skip }, () => {
  for (const scene of ['empty', 'glb-full-chunk', 'glb-first-layer', 'glb-root-off'])
    assert.ok(files.some((file) => file.scene === scene), `no GLB of ${scene}`);
});

for (const { scene, file } of files) {
  test(`${scene}.glb is valid glTF`, async () => {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: `${scene}.glb`,
      maxIssues: 0,
    });
    const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
    // Infos and hints are advice, shown for a reader of the log.
    for (const message of messages.filter(({ severity }) => severity >= 2))
      console.log(`${scene}: ${message.code} ${message.pointer ?? ''} ${message.message}`);
    const problems = messages
      .filter(({ severity }) => severity < 2)
      .map(({ code, pointer, message }) => `${code} ${pointer ?? ''} ${message}`);
    assert.equal(numErrors + numWarnings, 0, `${numErrors} errors, ${numWarnings} warnings:\n${problems.join('\n')}`);
    assert.ok(numInfos >= 0 && numHints >= 0);
  });
}
