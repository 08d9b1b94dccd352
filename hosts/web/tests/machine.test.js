// The WebAssembly module run by node, frame by frame as the page runs it, against the headless
// host: the same frames for the same keys at the same frame counts, the same ending and the same
// text screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Machine } from '../page/machine.js';
import { headlessRun, wasmBytes } from './support.js';
import { reportCells, reportCursor } from './text-reference.js';

// Runs the module; events maps a frame count to what happens once that many frames are written.
// heapBlocks gives the module a smaller heap, as a machine with less memory has.
async function webRun(events, heapBlocks = null) {
  const machine = await Machine.start(wasmBytes(), heapBlocks === null ? undefined : { heapBlocks });
  const frames = [];
  const reasons = [];
  const happen = (count) => {
    for (const event of events.filter((e) => e.after === count)) {
      if (event.key !== undefined) machine.keystroke(event.key);
      else machine.ctrlBreak();
    }
  };
  happen(0);
  for (;;) {
    const reason = machine.step();
    reasons.push(reason);
    if (reason === 'ended') break;
    if (reason === 'shown') continue;
    assert.equal(reason, 'frame', 'the program waits only for frames here');
    frames.push(Buffer.from(machine.frame));
    assert.equal(machine.framesWritten, frames.length);
    happen(frames.length);
  }
  return { machine, frames, reasons };
}

const cases = [
  { name: 'Enter after 30 frames', options: ['--key', '30:1C0D'], events: [{ after: 30, key: 0x1c0d }] },
  { name: 'a key waiting before the first frame', options: ['--key', '0:011B'], events: [{ after: 0, key: 0x011b }] },
  { name: 'two keys typed at once', options: ['--key', '7:1E61', '--key', '7:3920'],
    events: [{ after: 7, key: 0x1e61 }, { after: 7, key: 0x3920 }] },
  { name: 'Ctrl-Break after 12 frames', options: ['--break', '12'], events: [{ after: 12 }] },
  { name: 'Ctrl-Break before the program hooks it', options: ['--break', '0'], events: [{ after: 0 }] },
  { name: 'Ctrl-Break in the closing run', options: ['--key', '5:1C0D', '--break', '10'],
    events: [{ after: 5, key: 0x1c0d }, { after: 10 }] },
  { name: 'a heap with room for the picture only', options: ['--heap', '64000'], events: [], heapBlocks: 1 },
  { name: 'a heap with no room at all', options: ['--heap', '100'], events: [], heapBlocks: 0 },
];

for (const { name, options, events, heapBlocks = null } of cases) {
  test(`the module's frames and ending equal the headless host's: ${name}`, async () => {
    const expected = headlessRun(options);
    const { machine, frames } = await webRun(events, heapBlocks);

    assert.equal(frames.length, expected.frames.length, 'frames written');
    frames.forEach((frame, k) => assert.ok(frame.equals(expected.frames[k]), `frame ${k} differs`));
    assert.equal(machine.status, expected.status, 'exit status');
    // A run that ends normally leaves the credits on the text screen.
    if (expected.status === 0) assert.equal(machine.graphicsMode, false);

    // Every cell, the box lines of the banner included, and the cursor.
    const cells = machine.textCells;
    const wanted = reportCells(expected.report);
    for (let i = 0; i < 2000; ++i) {
      const [row, column] = [Math.floor(i / 80), i % 80];
      assert.deepEqual([cells[i * 2], cells[i * 2 + 1]], [wanted[i * 2], wanted[i * 2 + 1]], `cell ${row},${column}`);
    }
    assert.deepEqual(machine.cursor, reportCursor(expected.report), 'cursor');
    assert.equal(machine.output, expected.output, 'standard output');
  });
}

test('the unblank hands control back before the next frame, so the first complete frame is presented', async () => {
  const { reasons, frames } = await webRun([{ after: 4, key: 0x1c0d }]);
  assert.deepEqual(reasons.slice(0, 3), ['frame', 'shown', 'frame']);
  assert.equal(reasons.filter((r) => r === 'shown').length, 1, 'the display is shown once');
  assert.equal(frames.length, 4 + 20);
});

test('without keys the display loop runs on; a key given later ends it', async () => {
  const machine = await Machine.start(wasmBytes());
  assert.deepEqual([machine.step(), machine.step()], ['frame', 'shown']);
  for (let i = 1; i < 200; ++i) assert.equal(machine.step(), 'frame');
  assert.equal(machine.framesWritten, 200);
  assert.equal(machine.waitingForKey, false);
  machine.keystroke(0x1c0d);
  let reason;
  while ((reason = machine.step()) === 'frame');
  assert.equal(reason, 'ended');
  assert.equal(machine.status, 0);
  assert.equal(machine.step(), 'ended', 'an ended program stays ended');
});

test('two runs are independent: a fresh module starts from the first frame', async () => {
  const first = await webRun([{ after: 3, key: 0x1c0d }]);
  const second = await webRun([{ after: 3, key: 0x1c0d }]);
  assert.equal(first.frames.length, second.frames.length);
  assert.ok(first.frames[0].equals(second.frames[0]));
});
