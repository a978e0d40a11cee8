import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runTapAction, safeUrl, tapAction } from '../../src/input/TapActions.mjs';

const PAGE = 'https://example.test/scene/page.html';

test('web, mail and in-page addresses are followed; every other scheme is refused', () => {
  const cases = [
    ['#tapped', '#tapped'],
    ['next.html', 'https://example.test/scene/next.html'],
    ['http://other.test/', 'http://other.test/'],
    ['mailto:someone@example.test', 'mailto:someone@example.test'],
    ['javascript:alert(1)', null],
    [' JavaScript:alert(1)', null],
    ['data:text/html,<p>', null],
    ['file:///etc/passwd', null],
  ];
  for (const [url, expected] of cases) assert.equal(safeUrl(url, PAGE), expected, url);
});

test('a node\'s keys give its action', () => {
  const cases = [
    [{ snapshot: 1 }, { snapshot: 1 }],
    [{ snapshot: -1 }, null],
    [{ snapshot: '1' }, null],
    [{ url: '#a', lt: ' _self ' }, { url: '#a', target: '_self' }],
    [{ url: '#a' }, { url: '#a', target: '_blank' }],
    [{ url: '' }, null],
    [{ url: 42 }, null],
    [{}, null],
  ];
  for (const [description, expected] of cases) assert.deepEqual(tapAction({ description }), expected, JSON.stringify(description));
});

test('a script address from a data file is refused with a warning and opens nothing', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const window = { location: { href: PAGE, hash: '' }, open: t.mock.fn() };
  const ran = runTapAction({}, { description: { url: 'javascript:alert(1)', lt: '_self' } }, window);
  assert.equal(ran, true);
  assert.equal(window.location.href, PAGE);
  assert.equal(window.open.mock.callCount(), 0);
  assert.equal(warn.mock.callCount(), 1);
});
