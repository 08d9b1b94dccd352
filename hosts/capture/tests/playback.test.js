// The capture's 4:2:0 videos in Chromium, as a page plays them: a <video> that knows its length
// when its metadata is in, plays to the end, and shows each frame in the colours it was captured
// in, within the mean difference docs/capture.md states.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { CHROMIUM_FLAGS, openBrowser } from '../../web/tests/browser.js';
import { required } from '../../web/tests/support.js';

// The run: a key after 30 frames, 20 closing frames, 1 s of credits: 120 frames at 70 a second.
const FRAMES = 120;
const CHECKED = [1, 25, 50]; // shown frames, from 1, compared with their PNGs
const MOST_MEAN_DIFFERENCE = 4; // per 8-bit channel; docs/capture.md gives the measured figures
const DEADLINE_MS = 60000;

let work;
before(() => {
  work = mkdtempSync(join(tmpdir(), 'endscreen-playback-'));
  const run = ['--quiet', '--key', '30:1C0D', '--scale', '2', '--aspect', '--text-seconds', '1'];
  execFileSync(required('ENDSCREEN_CAPTURE'), [...run, '--png-frames', work, '--frames', CHECKED.join(',')]);
  for (const name of ['run.mp4', 'run.webm']) {
    execFileSync(required('ENDSCREEN_CAPTURE'), [...run, '--video', join(work, name)]);
  }
  writeFileSync(join(work, 'index.html'), '<!doctype html><video muted playsinline></video>');
});
after(() => rmSync(work, { recursive: true, force: true }));

for (const name of ['run.mp4', 'run.webm']) {
  test(`${name} plays to the end in Chromium, frame for frame`, async () => {
    // The page, the video and the PNGs are files: reading their pixels back needs them to be of
    // one origin.
    const browser = await openBrowser({ args: [...CHROMIUM_FLAGS, '--allow-file-access-from-files'] });
    try {
      await browser.page.goto(pathToFileURL(join(work, 'index.html')).href);
      const played = await browser.page.evaluate(async ({ src, deadline }) => {
        const video = document.querySelector('video');
        // Every wait has its deadline, and says where the video stood when it passed.
        const within = (what, promise) => Promise.race([promise, new Promise((_, reject) =>
          setTimeout(() => reject(new Error(`no ${what} within ${deadline} ms: ` +
            `error ${video.error?.message}, at ${video.currentTime} s`)), deadline))]);
        const happened = (what) => within(what, new Promise((resolve) =>
          video.addEventListener(what, resolve, { once: true })));
        const metadata = happened('loadedmetadata');
        video.src = src;
        await metadata;
        const durationAtLoad = video.duration;
        const ended = happened('ended');
        await within('play', video.play());
        await ended;
        return { durationAtLoad, currentTime: video.currentTime, error: video.error?.message ?? null };
      }, { src: name, deadline: DEADLINE_MS });
      assert.equal(played.error, null);
      // Known from the first metadata, not learnt while playing; one frame's leeway for rounding.
      assert.ok(Math.abs(played.durationAtLoad - FRAMES / 70) <= 1 / 70,
        `${name}: ${played.durationAtLoad} s at load, not ${FRAMES / 70}`);
      assert.ok(Math.abs(played.currentTime - FRAMES / 70) <= 1 / 70,
        `${name}: ended at ${played.currentTime} s`);

      for (const frame of CHECKED) {
        const png = `frame-${String(frame).padStart(5, '0')}.png`;
        const differences = await browser.page.evaluate(async ({ time, png, deadline }) => {
          const video = document.querySelector('video');
          const within = (what, promise) => Promise.race([promise, new Promise((_, reject) =>
            setTimeout(() => reject(new Error(`no ${what} within ${deadline} ms`)), deadline))]);
          const seeked = within('seeked', new Promise((resolve) =>
            video.addEventListener('seeked', resolve, { once: true })));
          video.currentTime = time;
          // Once seeked, the frame at that time is the video's current one, the one drawn from
          // it. (A paused video in a headless browser presents nothing, so there is no
          // presentation to wait for.)
          await seeked;
          if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA) {
            throw new Error(`no frame at ${time} s after seeking: ready state ${video.readyState}`);
          }
          const image = new Image();
          image.src = png;
          await within(`${png} decoded`, image.decode());
          const pixels = (source) => {
            const canvas = document.createElement('canvas');
            canvas.width = image.width;
            canvas.height = image.height;
            const context = canvas.getContext('2d');
            context.drawImage(source, 0, 0, canvas.width, canvas.height);
            return context.getImageData(0, 0, canvas.width, canvas.height).data;
          };
          const shown = pixels(video);
          const wanted = pixels(image);
          const sums = [0, 0, 0];
          for (let i = 0; i < wanted.length; i += 4) {
            for (let c = 0; c < 3; ++c) sums[c] += Math.abs(shown[i + c] - wanted[i + c]);
          }
          return sums.map((sum) => sum / (wanted.length / 4));
        }, { time: (frame - 0.5) / 70, png, deadline: DEADLINE_MS });
        console.log(`${name} frame ${frame}: mean differences ${differences.map((d) => d.toFixed(2)).join(' ')}`);
        assert.ok(Math.max(...differences) <= MOST_MEAN_DIFFERENCE,
          `${name} frame ${frame}: mean differences per channel ${differences}`);
      }
    } finally {
      await browser.close();
    }
  });
}
