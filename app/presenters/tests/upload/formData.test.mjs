// The upload bodies the presenter tests captured at the scripted server, read by Node's own multipart reader, as
// a service written for Node would read them.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const folder = process.env.MIVO_UPLOAD_BODIES;
const manifests = folder ? readdirSync(folder).filter((name) => name.endsWith('.json')) : [];

test('the presenter tests captured the bodies', () => {
  assert.ok(folder, 'MIVO_UPLOAD_BODIES names the folder');
  assert.deepEqual(manifests.sort(), ['binary.json', 'small.json']);
});

for (const manifestName of manifests) {
  test(`${manifestName}: four fields and two files with their names, types and bytes`, async () => {
    const expected = JSON.parse(readFileSync(join(folder, manifestName), 'utf8'));
    const body = readFileSync(join(folder, expected.body));
    const form = await new Response(body, { headers: { 'content-type': expected.contentType } }).formData();

    assert.deepEqual([...form.keys()], ['action', 'title', 'public', 'version', 'data', 'preview']);
    for (const [name, value] of Object.entries(expected.fields)) {
      assert.equal(form.get(name), value, name);
    }
    for (const [name, file] of Object.entries(expected.files)) {
      const entry = form.get(name);
      assert.ok(entry instanceof File, `${name} is a file`);
      assert.equal(entry.name, file.name);
      assert.equal(entry.type, file.type);
      assert.deepEqual(Buffer.from(await entry.arrayBuffer()), Buffer.from(file.base64, 'base64'));
    }
  });
}
