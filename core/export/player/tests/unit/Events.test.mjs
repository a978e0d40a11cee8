import { test } from 'node:test';
import assert from 'node:assert/strict';

import { Events } from '../../src/page/Events.mjs';

test('listeners match names in any case, run once each, and stop when removed', () => {
  const viewer = {};
  const events = new Events(viewer);
  const seen = [];
  const listener = (event) => seen.push(event);
  events.add('Update', listener);
  events.add('UPDATE', listener);
  events.emit('update', { deltaTime: 0.5 });
  assert.deepEqual(seen, [{ type: 'update', deltaTime: 0.5, mivo: viewer }]);
  events.remove('uPdAtE', listener);
  events.emit('update', { deltaTime: 0.5 });
  assert.equal(seen.length, 1);
});

test('a throwing listener is logged and the next one still runs', (t) => {
  const logged = t.mock.method(console, 'error', () => {});
  const events = new Events({});
  const ran = [];
  events.add('loadend', () => {
    throw new Error('page fault');
  });
  events.add('loadend', () => ran.push('second'));
  events.emit('loadend');
  assert.deepEqual(ran, ['second']);
  assert.equal(logged.mock.callCount(), 1);
  assert.match(String(logged.mock.calls[0].arguments[0]), /loadend/);
});
