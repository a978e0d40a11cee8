// Writes the player script Core embeds as ":/core.js": the banner, zlib.js as it ships (it attaches `Zlib` to
// the global object, so it is prepended rather than bundled), then the player as one unminified IIFE.
//   node build.mjs --out <file> [--node-modules <dir>]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));

const BANNER = `/*
 * Mivo {{VER_MAJOR}}.{{VER_MINOR}}.{{VER_BUILD}}
 * https://www.mivo.example
 * Copyright (c) {{YEAR}} VeySoftware. All rights reserved.
 */
`;

// LoadCoreJS fills these in; a script without one would ship the wrong version or hi-DPI choice.
const REQUIRED_MARKERS = ['{{VER_MAJOR}}', '{{VER_MINOR}}', '{{VER_BUILD}}', '{{YEAR}}'];
const HI_DPI_TOKEN = /(?<![\w$])\$SUPPORT_HI_DPI(?![\w$])/;

// Returns the problems that make a script unfit to embed; empty when it is fit.
export function checkScript(text) {
  const problems = REQUIRED_MARKERS.filter((marker) => !text.includes(marker)).map((marker) => `lacks "${marker}"`);
  if (!HI_DPI_TOKEN.test(text)) problems.push('lacks the bare token $SUPPORT_HI_DPI');
  // The inline page carries the script inside a script element, which its first "</script" would end.
  if (text.toLowerCase().includes('</script')) problems.push('holds "</script", which would end the inline page\'s script element');
  return problems;
}

async function main() {
  const { values } = parseArgs({
    options: { out: { type: 'string' }, 'node-modules': { type: 'string', default: path.join(here, 'node_modules') } },
  });
  if (!values.out) throw new Error('usage: node build.mjs --out <file> [--node-modules <dir>]');
  const nodeModules = path.resolve(values['node-modules']);
  const inflate = fs.readFileSync(path.join(nodeModules, 'zlibjs', 'bin', 'inflate.min.js'), 'utf8');
  const esbuild = await import(pathToFileURL(path.join(nodeModules, 'esbuild', 'lib', 'main.js')).href);
  const bundle = await esbuild.build({
    entryPoints: [path.join(here, 'src', 'index.mjs')],
    bundle: true,
    format: 'iife',
    minify: false,
    write: false,
    charset: 'utf8',
    legalComments: 'none',
    target: 'es2022',
    nodePaths: [nodeModules],
    logLevel: 'silent',
  });
  const player = bundle.outputFiles[0].text;
  const script = `${BANNER}${inflate.endsWith('\n') ? inflate : `${inflate}\n`}${player}`;
  const problems = checkScript(script);
  if (problems.length) throw new Error(`the player script ${problems.join('; ')}`);
  fs.mkdirSync(path.dirname(path.resolve(values.out)), { recursive: true });
  // Written whole and renamed, so a failed run never leaves half a script for the resource compiler.
  const temporary = `${values.out}.tmp`;
  fs.writeFileSync(temporary, script);
  fs.renameSync(temporary, values.out);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((error) => {
    console.error(`build.mjs: ${error.message}`);
    process.exit(1);
  });
}
