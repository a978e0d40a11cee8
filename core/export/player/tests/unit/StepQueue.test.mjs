import { test } from 'node:test';
import assert from 'node:assert/strict';

import { StepQueue } from '../../src/page/StepQueue.mjs';

// A page whose 1 ms timers run only when `fire` is called, so a test sees which turns waited for one.
function page(visibilityState) {
  const timers = [];
  return {
    timers,
    environment: {
      document: { visibilityState },
      MessageChannel,
      setTimeout: (callback, delay) => timers.push({ callback, delay }),
    },
  };
}

const steps = (names, ran) => names.map((name) => ({ name, run: async () => ran.push(name) }));

test('progress runs from the start to 1 after each step, in order', async () => {
  const cases = [
    [0, ['materials', 'textures', 'shaders', 'nodes'], [0.25, 0.5, 0.75, 1]],
    [0.5, ['materials', 'nodes'], [0.75, 1]],
    [0.5, [], [1]],
  ];
  for (const [start, names, expected] of cases) {
    const { environment } = page('hidden');
    const ran = [];
    const progress = [];
    await new StepQueue(steps(names, ran), { start, environment, onProgress: (value) => progress.push(value) }).run();
    assert.deepEqual(ran, names);
    assert.deepEqual(progress, expected);
  }
});

test('a visible page waits for a 1 ms timer before each step, a hidden one for none', async () => {
  const visible = page('visible');
  const ran = [];
  const running = new StepQueue(steps(['a', 'b'], ran), { environment: visible.environment }).run();
  for (let turn = 0; turn < 2; ++turn) {
    while (visible.timers.length === turn) await new Promise((resolve) => setImmediate(resolve));
    assert.equal(visible.timers[turn].delay, 1);
    assert.equal(ran.length, turn, 'no step runs before its timer');
    visible.timers[turn].callback();
  }
  await running;
  assert.deepEqual(ran, ['a', 'b']);

  const hidden = page('hidden');
  await new StepQueue(steps(['a', 'b'], []), { environment: hidden.environment }).run();
  assert.equal(hidden.timers.length, 0);
});

test('a step waits within itself for the page\'s next turn as the queue waits between steps', async () => {
  const visible = page('visible');
  const ran = [];
  const tree = async (nextTurn) => {
    ran.push('first half');
    await nextTurn();
    ran.push('second half');
  };
  const running = new StepQueue([{ name: 'node tree', run: tree }], { environment: visible.environment }).run();
  for (let turn = 0; turn < 2; ++turn) {
    while (visible.timers.length === turn) await new Promise((resolve) => setImmediate(resolve));
    assert.equal(visible.timers[turn].delay, 1);
    assert.equal(ran.length, turn, 'nothing runs before its turn');
    visible.timers[turn].callback();
  }
  await running;
  assert.deepEqual(ran, ['first half', 'second half']);
});

test('a failing step ends the queue with its exception', async () => {
  const ran = [];
  const queue = new StepQueue(
    [{ name: 'a', run: () => ran.push('a') }, { name: 'b', run: () => { throw new RangeError('too large'); } }, { name: 'c', run: () => ran.push('c') }],
    { environment: page('hidden').environment },
  );
  await assert.rejects(queue.run(), RangeError);
  assert.deepEqual(ran, ['a']);
});
