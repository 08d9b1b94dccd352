// The WebAssembly module run by node, frame by frame as the page runs it, against the headless
// host: the same frames for the same keys at the same frame counts, the same ending and the same
// text screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Machine } from '../page/machine.js';
import { headlessRun, wasmBytes } from './support.js';

// Runs the module; events maps a frame count to what happens once that many frames are written.
async function webRun(events) {
  const machine = await Machine.start(wasmBytes());
  const frames = [];
  const happen = (count) => {
    for (const event of events.filter((e) => e.after === count)) {
      if (event.key !== undefined) machine.keystroke(event.key);
      else machine.ctrlBreak();
    }
  };
  happen(0);
  for (;;) {
    const reason = machine.step();
    if (reason === 'ended') break;
    assert.equal(reason, 'frame', 'the program waits only for frames here');
    frames.push(Buffer.from(machine.frame));
    assert.equal(machine.framesWritten, frames.length);
    happen(frames.length);
  }
  return { machine, frames };
}

// The characters and attributes of the text screen as the headless report writes them: 25 lines
// of characters, then after "attributes" 25 lines of hex pairs.
function reportAttributes(report) {
  const lines = report.split('\n');
  const at = lines.indexOf('attributes');
  return lines.slice(at + 1, at + 26).join('');
}
function reportCursor(report) {
  const [, row, column] = /^cursor (\d+) (\d+)$/m.exec(report);
  return { row: Number(row) - 1, column: Number(column) - 1 };
}

const cases = [
  { name: 'Enter after 30 frames', options: ['--key', '30:1C0D'], events: [{ after: 30, key: 0x1c0d }] },
  { name: 'a key waiting before the first frame', options: ['--key', '0:011B'], events: [{ after: 0, key: 0x011b }] },
  { name: 'two keys typed at once', options: ['--key', '7:1E61', '--key', '7:3920'],
    events: [{ after: 7, key: 0x1e61 }, { after: 7, key: 0x3920 }] },
  { name: 'Ctrl-Break after 12 frames', options: ['--break', '12'], events: [{ after: 12 }] },
];

for (const { name, options, events } of cases) {
  test(`the module's frames and ending equal the headless host's: ${name}`, async () => {
    const expected = headlessRun(options);
    const { machine, frames } = await webRun(events);

    assert.equal(frames.length, expected.frames.length, 'frames written');
    frames.forEach((frame, k) => assert.ok(frame.equals(expected.frames[k]), `frame ${k} differs`));
    assert.equal(machine.status, expected.status, 'exit status');
    // A run that ends normally leaves the credits on the text screen.
    if (expected.status === 0) assert.equal(machine.graphicsMode, false);

    const cells = machine.textCells;
    const attributes = Array.from({ length: 2000 }, (_, i) => cells[i * 2 + 1].toString(16).toUpperCase().padStart(2, '0'));
    assert.equal(attributes.join(''), reportAttributes(expected.report), 'attributes');
    assert.deepEqual(machine.cursor, reportCursor(expected.report), 'cursor');
    // The report's characters are Unicode; compare the printable ASCII ones, which the credits are
    // made of apart from their box lines.
    const reportLines = expected.report.split('\n').slice(0, 25);
    for (let row = 0; row < 25; ++row) {
      const chars = [...reportLines[row]];
      for (let column = 0; column < 80; ++column) {
        const c = cells[(row * 80 + column) * 2];
        if (c >= 0x20 && c < 0x7f) assert.equal(String.fromCharCode(c), chars[column], `text at ${row},${column}`);
      }
    }
  });
}

test('without keys the display loop runs on; a key given later ends it', async () => {
  const machine = await Machine.start(wasmBytes());
  for (let i = 0; i < 200; ++i) assert.equal(machine.step(), 'frame');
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
