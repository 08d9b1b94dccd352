// The page in a browser engine (ENDSCREEN_ENGINE: chromium, firefox or webkit) from a plain static
// server: the canvas shows the program's frames in their colours, from the first complete one;
// keys (typed before the start too) and taps end the loop; the credits stay on the text screen as
// the headless host has them, also as text; the end is told under the picture; nothing goes to
// the console as an error; a page that cannot load says so and leaves the keyboard alone; every
// focus stop shows; axe-core finds nothing. A failing check prints what the page logged.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { pathToFileURL } from 'node:url';

import { Machine } from '../page/machine.js';
import { CONSOLE_RECORDER, ENGINES } from './engines.js';
import {
  KEY_RECORDER, animationFrames, axeViolations, checkCreditsCanvas, checkLayout, differingPixels, ended, expectedPixels,
  framesShown, problems, readCanvas, readCredits, status, text, textLook, until, visible, waitFor, walkFocus,
} from './page-checks.js';
import { serve } from './static-server.js';
import { tabGroup } from './tab-group.js';
import { headlessRun, pageModule, pictureColours, required, siteDir, wasmBytes } from './support.js';

const { DAC_TO_8BIT, TEXT_WIDTH } = await pageModule('screen.js');

const ENGINE = required('ENDSCREEN_ENGINE');
assert.ok(ENGINES.includes(ENGINE), `ENDSCREEN_ENGINE=${ENGINE}`);

let server;
before(async () => {
  server = await serve(siteDir());
  // WebDriver does not report the console: the page keeps it for the test to read.
  if (ENGINE === 'webkit') server.prelude.push(CONSOLE_RECORDER);
});
after(async () => { await server?.close(); });

const group = (options) => tabGroup(ENGINE, options);

describe(`${ENGINE}: a desktop window of 1920x1080`, () => {
  const viewport = { width: 1920, height: 1080 };
  const { check } = group({ viewport, clipboard: true });
  const expected = headlessRun(['--key', '500:1C0D']);

  check('the page plays the picture from its first frame, ends on a key and keeps the credits', async (tab) => {
    // Until a key is pressed every frame is the same whenever the key comes later.
    const colours = pictureColours();
    await tab.goto(server.url);
    await framesShown(tab, 20);
    assert.equal(await tab.evaluate(() => document.title), 'endscreen: the end screen');
    assert.equal(await visible(tab, '#again'), false, 'no play-again button while the program runs');
    assert.equal(await text(tab, '#hint'), 'press any key or tap');
    assert.equal(await visible(tab, '#hint'), true);
    assert.equal(await visible(tab, '#loading'), false, 'no loading line once the picture shows');
    // The first complete frame was on the canvas at its own tick.
    assert.equal((await status(tab)).presented[0], 1, 'frame 1 presented first');
    assert.match(await tab.evaluate(() => document.getElementById('icon').getAttribute('href')), /^data:image\/png;base64,/,
      'an icon of the picture');

    for (let sample = 0; sample < 3; ++sample) {
      const shown = await readCanvas(tab);
      assert.deepEqual([shown.width, shown.height], [320, 200]);
      assert.ok(shown.frame >= 2 && shown.frame < 500, `frame ${shown.frame}`);
      const wanted = expectedPixels(expected.frames[shown.frame - 1], colours);
      assert.equal(differingPixels(shown.pixels, wanted), 0, `canvas against frame ${shown.frame}`);
    }
    await checkLayout(tab, viewport);

    await tab.press('Enter');
    await waitFor(tab, 'the credits', () => window.endscreen.ended && window.endscreen.textScreen);
    assert.equal((await status(tab)).exitStatus, 0);
    assert.equal(await text(tab, '#status'), 'The end: the credits (exit status 0).');
    assert.equal(await visible(tab, '#again'), true);
    assert.equal(await visible(tab, '#hint'), false, 'the hint goes with the program');
    await checkCreditsCanvas(tab, expected.report);

    // The same lines as text in the page, the addresses as links.
    const lines = (await status(tab)).creditLines;
    const reportLines = expected.report.split('\n').slice(0, 25).map((line) => line.trimEnd());
    assert.deepEqual(lines, reportLines.slice(0, lines.length));
    assert.equal(lines.length, 8, 'the ninth line is empty');
    assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('#credits > div')]
      .map((d) => d.textContent.replace(/\u00a0$/, ''))), lines);
    const links = await tab.evaluate(() => [...document.querySelectorAll('#credits a')].map((a) => a.getAttribute('href')));
    assert.equal(links.length, 3);
    assert.ok(links.every((href) => /^(http|ftp):\/\//.test(href)), links.join(' '));
    await tab.click('#copy');
    const told = await waitFor(tab, 'the copy', () => /copied|selected/.test(document.getElementById('status').textContent)
      && document.getElementById('status').textContent);
    if (ENGINE === 'chromium') {
      assert.match(told, /copied/);
      assert.equal(await tab.evaluate(() => navigator.clipboard.readText()), lines.join('\n'));
    } else if (/selected/.test(told)) {
      assert.equal((await tab.evaluate(() => getSelection().toString())).includes(lines[3].trim()), true, told);
    }

    // Idle: as the cursor blinks only its cell is drawn again.
    const drawn = (await status(tab)).textDrawn;
    await waitFor(tab, 'three redraws of the cursor\'s cell', (cells) => window.endscreen.textDrawn.cells - cells >= 3, drawn.cells);
    assert.equal((await status(tab)).textDrawn.whole, drawn.whole, 'no whole redraw while idle');
    assert.equal((await readCanvas(tab)).width, TEXT_WIDTH);

    // The credits at other window sizes: a whole number of display pixels per pixel, sharp,
    // where that fills the box; smooth where it does not, never shrunk with sharp pixels.
    for (const [width, height, sharp] of [[880, 760, true], [1100, 800, false], [500, 400, false], [1920, 1080, false]]) {
      await tab.setViewport(width, height);
      // The page fits the canvas when it sees the new size, before that size is painted; the
      // look settles on the right one, or the deadline shows the last.
      const fits = (look) => look.sharp === sharp && (!sharp || look.width === TEXT_WIDTH)
        && Math.abs(look.width / look.height - 4 / 3) < 0.01;
      await until(`the credits fitted to ${width}x${height} (${sharp ? 'sharp' : 'smooth'}, 4:3)`, async () => {
        const look = await textLook(tab, width, height);
        if (!fits(look)) throw new Error(JSON.stringify(look));
        return look;
      });
    }
    assert.deepEqual(await problems(tab), []);
  });

  check('after the credits every Tab stop shows its focus, links too; axe-core finds nothing', async (tab) => {
    assert.deepEqual(await axeViolations(tab), [], 'the credits');
    const stops = await walkFocus(tab);
    const fullscreen = await tab.evaluate(() => document.fullscreenEnabled);
    for (const name of ['again', 'copy', ...(fullscreen ? ['fullscreen'] : []), 'screen']) {
      assert.ok(stops.includes(name), `${name} among ${stops.join(', ')}`);
    }
    // The credits' links are stops too, and show the credits as text while they have the focus.
    assert.equal(stops.filter((name) => /^(http|ftp):/.test(name)).length, 3, stops.join(', '));
    assert.deepEqual(await problems(tab), []);
  });

  check('play again starts a fresh run; Ctrl+Pause breaks it and the status says so', async (tab) => {
    await tab.click('#again');
    await waitFor(tab, 'a fresh run', () => window.endscreen.framesShown >= 5 && !window.endscreen.ended);
    assert.equal(await visible(tab, '#again'), false);
    assert.equal(await text(tab, '#status'), '');
    assert.equal((await readCanvas(tab)).width, 320);
    assert.deepEqual(await axeViolations(tab), [], 'the picture');
    // The keyboard hint says how to reach fullscreen without the pointer.
    if (await tab.evaluate(() => document.fullscreenEnabled)) {
      assert.match(await text(tab, '#keyboard-hint'), /Tab reaches fullscreen once the credits are shown/);
      assert.equal(await visible(tab, '#keyboard-hint'), true);
    }

    await tab.press('Control+Pause');
    await ended(tab);
    assert.equal((await status(tab)).exitStatus, 255);
    assert.equal(await text(tab, '#status'), 'Stopped with Ctrl-Break (exit status 255).');
    assert.equal(await visible(tab, '#again'), true);
    assert.deepEqual(await problems(tab), []);
  });

  check('a loading line until the first frame; keys typed before the program runs end it after two frames', async (tab) => {
    // The module is held back until a key has been typed on the loaded page.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    server.answer('/endscreen.wasm', async (request, response, body) => {
      await held;
      response.writeHead(200, { 'content-type': 'application/wasm' }).end(body);
    });
    try {
      await tab.goto(server.url);
      await waitFor(tab, 'the page script', () => window.endscreen !== undefined);
      assert.equal(await visible(tab, '#loading'), true, 'the loading line');
      assert.match(await text(tab, '#loading'), /^loading/);
      await tab.press('Space');
      assert.equal((await status(tab)).framesShown, 0, 'nothing ran yet');
    } finally {
      release();
      server.answer('/endscreen.wasm', null);
    }
    await ended(tab);
    const { exitStatus, framesWritten } = await status(tab);
    assert.deepEqual([exitStatus, framesWritten], [0, 2 + 20]);
    assert.equal(await visible(tab, '#loading'), false);
    assert.deepEqual(await problems(tab), []);
  });

  check('out of memory: the report and status 203 under the picture', async (tab) => {
    // A machine with room for the picture only: the module's heap cut to one block.
    const limit = `(() => {
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = async (...args) => {
        const instance = await instantiate(...args);
        instance.exports.endscreen_limit_heap(1);
        return instance;
      };
    })();`;
    server.prelude.push(limit);
    try {
      await tab.goto(server.url);
      await ended(tab);
    } finally {
      server.prelude.splice(server.prelude.indexOf(limit), 1);
    }
    assert.equal((await status(tab)).exitStatus, 203);
    assert.match(await text(tab, '#status'), /^Out of memory: Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\. \(exit status 203\)\.$/);
    assert.equal(await visible(tab, '#again'), true);
    assert.deepEqual(await problems(tab), []);
  });
});

describe(`${ENGINE}: a page that cannot load its program`, () => {
  const { check } = group({});
  const failures = [
    ['the module missing', '/endscreen.wasm', (request, response) => response.writeHead(404).end(), /404.*endscreen\.wasm.*Reload/],
    ['the connection broken', '/endscreen.wasm', (request, response) => response.socket.destroy(), /endscreen\.wasm could not be fetched.*Reload/],
    ['a module that is no module', '/endscreen.wasm',
      (request, response) => response.writeHead(200, { 'content-type': 'application/wasm' }).end('not a module'),
      /endscreen\.wasm is not a valid module.*Reload/],
    ['the script missing', '/endscreen.js', (request, response) => response.writeHead(404).end(), /endscreen\.js could not be fetched.*Reload/],
    ['a script that does not parse', '/endscreen.js',
      (request, response) => response.writeHead(200, { 'content-type': 'text/javascript' }).end('export const = ;'),
      /Cannot run the page's script.*Reload/],
  ];
  check('it says what failed and what to do, and F5, Ctrl+R and Tab are the browser\'s', async (tab) => {
    server.prelude.push(KEY_RECORDER);
    try {
      // While the program runs, the keys are its own: the recorder sees them prevented.
      await tab.goto(server.url);
      await framesShown(tab, 2);
      await waitFor(tab, 'the recorder', () => document.readyState === 'complete');
      await tab.evaluate(() => sessionStorage.removeItem('endscreen-keys'));
      await tab.press('Tab');
      assert.deepEqual(await waitFor(tab, 'Tab seen', () => JSON.parse(sessionStorage.getItem('endscreen-keys') ?? 'null')),
        [['Tab', true]], 'a running program takes Tab');

      for (const [name, path, answer, message] of failures) {
        server.answer(path, answer);
        try {
          await tab.goto(server.url);
          const said = await waitFor(tab, `the message for ${name}`, () => {
            const element = document.getElementById('message');
            return !element.hidden && element.textContent;
          });
          assert.match(said, message, name);
          assert.equal(await visible(tab, '#loading'), false, `${name}: no loading line`);
          assert.equal(await visible(tab, '#hint'), false, `${name}: no hint to press a key`);
          await waitFor(tab, 'the recorder', () => document.readyState === 'complete');
          await tab.evaluate(() => sessionStorage.removeItem('endscreen-keys'));
          for (const [count, key] of [[1, 'Tab'], [2, 'F5'], [3, 'Control+KeyR']]) {
            await tab.press(key);
            await waitFor(tab, `${key} seen`, (n) => JSON.parse(sessionStorage.getItem('endscreen-keys') ?? '[]').length >= n, count);
          }
          const seen = await tab.evaluate(() => JSON.parse(sessionStorage.getItem('endscreen-keys')));
          assert.deepEqual(seen.map(([, prevented]) => prevented), [false, false, false], `${name}: ${JSON.stringify(seen)}`);
        } finally {
          server.answer(path, null);
        }
      }
    } finally {
      server.prelude.splice(server.prelude.indexOf(KEY_RECORDER), 1);
    }
  });
});

describe(`${ENGINE}: a phone of 375x667 with a touch screen`, () => {
  const viewport = { width: 375, height: 667 };
  const { check } = group({ viewport, touch: true, scale: 2 });

  check('a tap on the picture ends the wobble; the credits are text at a readable size', async (tab) => {
    await tab.goto(server.url);
    await framesShown(tab, 10);
    await checkLayout(tab, viewport);
    await tab.tap('#screen');
    await ended(tab);
    assert.equal((await status(tab)).exitStatus, 0);
    assert.deepEqual(await problems(tab), []);
  });

  // Drawn at these widths the text screen's cells would be under 12 CSS pixels high; the credits
  // are real text instead: the same lines, the screen's colours, live links.
  check('on small screens the credits are text of at least 12 CSS pixels, every stop in sight', async (tab) => {
    const expected = headlessRun(['--key', '5:1C0D']);
    const reportLines = expected.report.split('\n').slice(0, 8).map((line) => line.trimEnd());
    const { textColours: dac } = await Machine.start(wasmBytes());
    const textColours = Array.from({ length: 16 }, (_, i) => `rgb(${[...dac.subarray(i * 3, i * 3 + 3)].map((v) => DAC_TO_8BIT[v]).join(', ')})`);
    for (const [width, height] of [[375, 667], [320, 568]]) {
      await tab.setViewport(width, height);
      // Once the page has the new size, it shows the credits as text; the deadline shows the last look.
      const shown = await until(`the credits as text at ${width}x${height}`, async () => {
        const look = await tab.evaluate(readCredits);
        if (look.viewport.width !== width || look.viewport.height !== height || !look.asText) throw new Error(JSON.stringify(look));
        return look;
      });
      const where = `${width}x${height}: ${JSON.stringify(shown)}`;
      assert.deepEqual([shown.asText, shown.canvas], [true, false], where);
      assert.ok(shown.sizes.every((size) => size >= 12), where);
      assert.ok(shown.box.width > 200 && shown.box.right <= shown.viewport.width, where);
      assert.deepEqual(shown.lines, reportLines, where);
      assert.equal(shown.links.length, 3, where);
      assert.ok(shown.colours.every((colour) => textColours.includes(colour)), `${where}: the screen's colours`);
    }
    const stops = await walkFocus(tab);
    assert.equal(stops.filter((name) => /^(http|ftp):/.test(name)).length, 3, stops.join(', '));
    assert.deepEqual(await axeViolations(tab), []);
    // Wide enough again, the text screen is drawn.
    await tab.setViewport(800, 600);
    await waitFor(tab, 'the text screen drawn at 800x600', () => innerWidth === 800 && innerHeight === 600
      && !window.endscreen.creditsAsText && document.getElementById('screen').getClientRects().length > 0);
    assert.deepEqual(await problems(tab), []);
  });
});

// The stage and the canvas change size, one after the other, in the picture and on the text
// screen: the canvas refits, the monitor look's layer follows it, and the browser reports no
// resize loop.
describe(`${ENGINE}: a window resized again and again, with the monitor look on`, () => {
  const { check } = group({ viewport: { width: 800, height: 600 } });
  const sizes = [[1024, 700], [640, 900], [1200, 500], [560, 420], [800, 600]];
  const covered = (tab, [width, height]) => waitFor(tab, `the layer over the canvas at ${width}x${height}`, (size) => {
    const canvas = document.getElementById('screen');
    const layer = document.getElementById('crt-layer');
    const want = `${innerWidth}x${innerHeight} ${canvas.clientWidth}x${canvas.clientHeight} at ${canvas.offsetLeft},${canvas.offsetTop}`;
    const { style } = layer;
    const seen = `${size[0]}x${size[1]} ${style.width}x${style.height} at ${style.left},${style.top}`.replace(/px/g, '');
    // What was seen, as the failure's last word.
    if (getComputedStyle(layer).display !== 'block' || seen !== want) {
      throw new Error(`layer ${seen} (${getComputedStyle(layer).display}), canvas ${want}`);
    }
    return true;
  }, [width, height]);

  check('the canvas and the layer follow the window, and no resize loop is reported', async (tab) => {
    // The look on as a visit before left it.
    await tab.goto(server.url);
    await tab.evaluate(() => localStorage.setItem('endscreen-crt', 'on'));
    await tab.goto(server.url);
    await framesShown(tab, 2);
    for (const phase of ['picture', 'text screen']) {
      for (const [width, height] of sizes) {
        await tab.setViewport(width, height);
        await covered(tab, [width, height]);
      }
      if (phase === 'picture') {
        await tab.press('Enter');
        await ended(tab);
      }
    }
    assert.deepEqual(await problems(tab), []);
    await tab.evaluate(() => localStorage.removeItem('endscreen-crt'));
  });
});

describe(`${ENGINE}: a window that prefers reduced motion`, () => {
  const { check } = group({ reducedMotion: true });

  check('the first frame stands still until play, a key or a tap, then the run goes on', async (tab) => {
    const expected = headlessRun(['--key', '500:1C0D']);
    const starts = {
      play: () => tab.click('#play'),
      key: () => tab.press('KeyA'),
      tap: () => tab.click('#screen'),
    };
    for (const [how, start] of Object.entries(starts)) {
      await tab.goto(server.url);
      await waitFor(tab, 'play', () => document.getElementById('play')?.hidden === false);
      await animationFrames(tab, 10);
      const still = await readCanvas(tab);
      assert.equal(still.frame, 1, `${how}: the first frame, held`);
      assert.equal(differingPixels(still.pixels, expectedPixels(expected.frames[0], pictureColours())), 0, how);
      await start();
      await framesShown(tab, 10);
      assert.equal(await visible(tab, '#play'), false, how);
      assert.equal((await status(tab)).ended, false, `${how} only starts the run`);
    }
    await tab.press('Escape');
    await ended(tab);
    assert.equal((await status(tab)).exitStatus, 0);
    assert.deepEqual(await problems(tab), []);
  });
});

describe(`${ENGINE}: opened as a file`, () => {
  const { check } = group({});
  check('the page says to serve the folder', async (tab) => {
    await tab.goto(pathToFileURL(join(siteDir(), 'index.html')).href);
    const said = await waitFor(tab, 'the message', () => {
      const element = document.getElementById('message');
      return !element.hidden && element.textContent;
    });
    assert.match(said, /python3 -m http\.server 8000/);
  });
});

// Only Chromium's driver runs the test's scripts in a page whose own scripts are off.
describe(`${ENGINE}: scripts turned off`, { skip: ENGINE !== 'chromium' && 'only Chromium can turn them off for the page alone' }, () => {
  const { check } = group({ scripts: false });
  check('the page says what it needs, and nothing asks for a key', async (tab) => {
    await tab.goto(server.url);
    const said = await waitFor(tab, 'the page', () => document.readyState === 'complete'
      && [...document.querySelectorAll('main p, main span')].filter((e) => e.getClientRects().length > 0).map((e) => e.textContent));
    assert.ok(said.some((line) => /needs JavaScript/.test(line)), said.join(' | '));
    assert.equal(await visible(tab, '#hint'), false);
    assert.equal(await visible(tab, '#loading'), false);
  });
});
