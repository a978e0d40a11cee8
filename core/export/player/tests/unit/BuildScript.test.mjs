import { test } from 'node:test';
import assert from 'node:assert/strict';

import { checkScript } from '../../build.mjs';

const banner = '/* Mivo {{VER_MAJOR}}.{{VER_MINOR}}.{{VER_BUILD}} (c) {{YEAR}} */\n';
const good = `${banner}var Mivo = { supportHighDPI: $SUPPORT_HI_DPI };`;

test('a script is fit to embed only with every marker and no end of the script element', () => {
  const cases = [
    ['the whole script', good, []],
    ['no major version', good.replace('{{VER_MAJOR}}', '3'), ['lacks "{{VER_MAJOR}}"']],
    ['no year', good.replace('{{YEAR}}', '2026'), ['lacks "{{YEAR}}"']],
    ['the token renamed', good.replace('$SUPPORT_HI_DPI', 'SUPPORT_HI_DPI'), ['lacks the bare token $SUPPORT_HI_DPI']],
    ['the token inside a longer name', good.replace('$SUPPORT_HI_DPI', '$SUPPORT_HI_DPI2'), ['lacks the bare token $SUPPORT_HI_DPI']],
    ['"</script" in any case', `${good} "</ScRiPt>"`, ['holds "</script", which would end the inline page\'s script element']],
  ];
  for (const [what, script, problems] of cases) assert.deepEqual(checkScript(script), problems, what);
});
