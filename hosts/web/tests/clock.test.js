// The 70 Hz clock over animation frames: 70 program frames a second whatever the display's rate,
// never more than two per animation frame.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FrameClock, MOST_FRAMES_PER_ANIMATION_FRAME } from '../page/clock.js';

// The program frames run over a second of animation frames at this rate, and the most in one.
function overOneSecond(hz) {
  const clock = new FrameClock();
  const counts = [];
  for (let i = 0; i <= hz; ++i) counts.push(clock.advance(1000 + (i * 1000) / hz));
  return { total: counts.reduce((a, b) => a + b, 0), most: Math.max(...counts), counts };
}

test('the program runs at 70 frames per second on displays of any common rate, and on a slow machine', () => {
  // 20 and 30 Hz: the late animation frames of a slow machine.
  for (const hz of [20, 30, 60, 70, 75, 120, 144, 240]) {
    const { total, most, counts } = overOneSecond(hz);
    // The first animation frame runs one frame at once; the second that follows runs 70.
    assert.ok(Math.abs(total - 71) <= 1, `${hz} Hz ran ${total}`);
    assert.ok(most <= MOST_FRAMES_PER_ANIMATION_FRAME, `${hz} Hz`);
    if (hz === 60) assert.ok(counts.slice(1).every((n) => n === 1 || n === 2));
  }
});

test('after a stall the program resumes instead of catching up, and reset starts afresh', () => {
  const clock = new FrameClock();
  clock.advance(0);
  assert.equal(clock.advance(5000), MOST_FRAMES_PER_ANIMATION_FRAME);
  assert.equal(clock.advance(5000 + 1000 / 60), 1);
  clock.reset();
  assert.equal(clock.advance(9000), 1);
  assert.equal(clock.advance(9001), 0);
});
