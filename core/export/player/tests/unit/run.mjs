// Runs every unit test file of this folder in one Node process: a process per file, as `node --test` starts,
// spent most of the suite's processor time on starting Node and its resolve hook, not on the tests. The files
// share no state a test leaves changed (those that swap a global put it back before they end), and the root
// runs their tests one after another.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
for (const name of fs.readdirSync(here).filter((file) => file.endsWith('.test.mjs')).sort()) {
  await import(pathToFileURL(path.join(here, name)).href);
}
