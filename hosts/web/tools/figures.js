// The page's figures, printed; asserts nothing. The weight of what the page transfers (plain and
// gzipped), the time from the start of navigation to the first visible frame, one program frame
// step of the module in node against the native RenderFrame of the benchmark (same machine, same
// run), and the program frames per second held in headless Chromium at 60 animation frames a
// second, plain and under 6x and 20x CPU throttling.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Machine } from '../page/machine.js';
import { openBrowser } from '../tests/browser.js';
import { serve } from '../tests/static-server.js';
import { siteDir, wasmBytes } from '../tests/support.js';

const SECONDS = Number(process.argv[2] ?? 5);
const kb = (bytes) => `${bytes.toLocaleString('en')} bytes`;

// What the folder holds, file by file.
let plain = 0, gzipped = 0;
for (const name of readdirSync(siteDir()).sort()) {
  const bytes = readFileSync(join(siteDir(), name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  plain += bytes.length;
  gzipped += packed;
  console.log(`  ${name}: ${kb(bytes.length)}, ${kb(packed)} gzipped`);
}
// The budget: 120 KiB as shipped, 40 KiB gzipped.
const BUDGET = 120 * 1024, GZIPPED_BUDGET = 40 * 1024;
const against = (bytes, budget) => `${bytes <= budget ? 'within' : 'OVER'} ${kb(budget)}`;
console.log(`page weight: ${kb(plain)} (${against(plain, BUDGET)}), ${kb(gzipped)} gzipped`
  + ` (${against(gzipped, GZIPPED_BUDGET)})`);

// One program frame in node: the module's step (rewind, the frame, unwind), and the module's
// conversion of a frame into canvas pixels, each at its fastest of five runs of 1000, after the
// loop has settled.
const machine = await Machine.start(wasmBytes());
for (let i = 0; i < 300; ++i) machine.step();
const fastest = (work) => {
  let ns = Infinity;
  for (let run = 0; run < 5; ++run) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < 1000; ++i) work();
    ns = Math.min(ns, Number(process.hrtime.bigint() - start) / 1000);
  }
  return ns;
};
const stepNs = fastest(() => machine.step());
const convertNs = fastest(() => machine.drawFrame());
let nativeNs = null;
if (process.env.ENDSCREEN_BENCH) {
  // The fastest of five repetitions, read from the benchmark's table (one row per repetition).
  const out = execFileSync(process.env.ENDSCREEN_BENCH,
    ['--benchmark_filter=^BM_RenderFrame$', '--benchmark_repetitions=5'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const runs = [...out.matchAll(/^BM_RenderFrame\s+([\d.]+) ns/gm)].map((m) => Number(m[1]));
  if (runs.length === 0) throw new Error(`no BM_RenderFrame rows in the benchmark's output:\n${out}`);
  nativeNs = Math.min(...runs);
}
console.log(`frame step + colour conversion in node: ${(stepNs / 1000).toFixed(1)} + ${(convertNs / 1000).toFixed(1)}`
  + ` = ${((stepNs + convertNs) / 1000).toFixed(1)} us per shown frame`);
console.log(`frame step in node: ${(stepNs / 1000).toFixed(1)} us`
  + (nativeNs === null ? ' (no native benchmark to compare: ENDSCREEN_BENCH unset)'
    : `; native RenderFrame ${(nativeNs / 1000).toFixed(1)} us; ratio ${(stepNs / nativeNs).toFixed(2)}`));

// Program frames and animation frames over the same stretch of time in the page.
async function framesPerSecond(page, seconds) {
  return page.evaluate((span) => new Promise((resolve) => {
    let animationFrames = 0;
    let longest = 0;
    let last = null;
    const start = performance.now();
    const firstFrame = window.endscreen.framesShown;
    const tick = (now) => {
      ++animationFrames;
      if (last !== null) longest = Math.max(longest, now - last);
      last = now;
      if (now - start < span * 1000) {
        requestAnimationFrame(tick);
        return;
      }
      const elapsed = (performance.now() - start) / 1000;
      resolve({
        program: (window.endscreen.framesShown - firstFrame) / elapsed,
        animation: animationFrames / elapsed,
        longest,
      });
    };
    requestAnimationFrame(tick);
  }), seconds);
}

const server = await serve(siteDir());
const browser = await openBrowser();
try {
  const { page } = browser;
  const cdp = await page.context().newCDPSession(page);
  await page.goto(server.url);
  await page.waitForFunction(() => window.endscreen.framesShown >= 2, null, { timeout: 30000 });
  console.log(`transferred by the page: ${kb(server.bytesSent())}`);
  console.log(`navigation to the first visible frame: ${(await page.evaluate(() => window.endscreen.firstFrameMs)).toFixed(0)} ms`);
  await cdp.send('Performance.enable');
  // The main thread's busy time (the sum of its tasks) over a stretch of wall time.
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  for (const rate of [1, 6, 20]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const busyBefore = await taskSeconds();
    const wallBefore = performance.now();
    const fps = await framesPerSecond(page, SECONDS);
    const busy = (await taskSeconds()) - busyBefore;
    const wall = (performance.now() - wallBefore) / 1000;
    console.log(`CPU ${rate === 1 ? 'unthrottled' : `throttled ${rate}x`}: ${fps.program.toFixed(1)} program frames/s`
      + ` at ${fps.animation.toFixed(1)} animation frames/s (longest gap ${fps.longest.toFixed(1)} ms) over ${SECONDS} s;`
      + ` main thread busy ${((100 * busy) / wall).toFixed(0)} %`);
  }
} finally {
  await browser.close();
  await server.close();
}
