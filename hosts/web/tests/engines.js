// The browser engines the page is tested in, behind one small interface, so that every check runs
// the same way in each: Chromium (the system's, driven by playwright-core), Firefox ESR (over
// WebDriver BiDi, which it speaks itself, driven by puppeteer-core) and WebKitGTK (its
// WebKitWebDriver, over the classic HTTP WebDriver protocol, under an Xvfb of its own).
//
// A tab: goto(url), evaluate(fn, arg) (fn runs in the page, may return a promise), press('Enter'),
// press('Control+Pause'), click(selector), tap(selector), setViewport(width, height), and, as
// promises, log() (what the page printed and what failed, as lines) and problems() (the errors
// among them); close().
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { openBrowser } from './browser.js';
import { required } from './support.js';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

function nodeModule(name) {
  const modules = process.env.ENDSCREEN_NODE_MODULES;
  return createRequire(modules ? join(modules, 'package.json') : import.meta.url)(name);
}

// Options: viewport {width, height}, scale (device pixels per CSS pixel), touch, reducedMotion,
// clipboard (the page may read the clipboard back); in Chromium, scripts: false (the page's
// scripts do not run; the test's still do).
export async function openTab(engine, options = {}) {
  const settings = { viewport: { width: 960, height: 720 }, scale: 1, ...options };
  switch (engine) {
    case 'chromium': return chromiumTab(settings);
    case 'firefox': return firefoxTab(settings);
    case 'webkit': return webkitTab(settings);
    default: throw new Error(`no engine ${engine}`);
  }
}

// What a page logs, kept as lines; the errors among them are the page's problems.
class Log {
  lines = [];
  errors = [];
  add(line, isError) {
    this.lines.push(line);
    if (isError) this.errors.push(line);
  }
}

async function chromiumTab(settings) {
  const browser = await openBrowser({
    viewport: settings.viewport,
    deviceScaleFactor: settings.scale,
    hasTouch: settings.touch ?? false,
    isMobile: settings.touch ?? false,
    reducedMotion: settings.reducedMotion ? 'reduce' : 'no-preference',
    permissions: settings.clipboard ? ['clipboard-read', 'clipboard-write'] : [],
    javaScriptEnabled: settings.scripts ?? true,
  });
  const { page } = browser;
  const log = new Log();
  page.on('console', (message) => log.add(`console.${message.type()}: ${message.text()}`, message.type() === 'error'));
  page.on('pageerror', (error) => log.add(`page: ${error.message}`, true));
  page.on('requestfailed', (request) => log.add(`request failed: ${request.url()}`, true));
  return {
    engine: 'chromium',
    goto: async (url) => { await page.goto(url, { waitUntil: 'domcontentloaded' }); },
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (keys) => page.keyboard.press(keys),
    click: (selector) => page.click(selector),
    tap: (selector) => page.tap(selector),
    setViewport: (width, height) => page.setViewportSize({ width, height }),
    log: async () => log.lines,
    problems: async () => log.errors,
    close: () => browser.close(),
  };
}

async function firefoxTab(settings) {
  const puppeteer = nodeModule('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'endscreen-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: required('FIREFOX'),
    headless: true,
    userDataDir: profile,
    protocolTimeout: 60000,
    extraPrefsFirefox: {
      'ui.prefersReducedMotion': settings.reducedMotion ? 1 : 0,
      'dom.events.asyncClipboard.readText': true,
      'dom.events.testing.asyncClipboard': true,
    },
  });
  // The tab the browser opens with never has the focus (no element in it matches :focus); a new
  // one, brought to the front with the first one closed, has it as a reader's tab has.
  const page = await browser.newPage();
  for (const other of await browser.pages()) if (other !== page) await other.close();
  await page.bringToFront();
  const log = new Log();
  page.on('console', (message) => log.add(`console.${message.type()}: ${message.text()}`, message.type() === 'error'));
  page.on('pageerror', (error) => log.add(`page: ${error.message}`, true));
  page.on('requestfailed', (request) => log.add(`request failed: ${request.url()}`, true));
  const viewport = (width, height) => page.setViewport({
    width, height, deviceScaleFactor: settings.scale, hasTouch: settings.touch ?? false,
  });
  await viewport(settings.viewport.width, settings.viewport.height);
  return {
    engine: 'firefox',
    goto: async (url) => {
      await page.goto(url, { waitUntil: 'domcontentloaded' });
    },
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: async (keys) => {
      const names = keys.split('+').map((name) => (name === 'Space' ? ' ' : name));
      const key = names.pop();
      for (const name of names) await page.keyboard.down(name);
      await page.keyboard.press(key);
      for (const name of names.reverse()) await page.keyboard.up(name);
    },
    click: (selector) => page.click(selector),
    tap: (selector) => page.tap(selector),
    setViewport: viewport,
    log: async () => log.lines,
    problems: async () => log.errors,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKitGTK over classic WebDriver.
//
// The protocol is a handful of JSON requests over HTTP; the few the tests need are sent with
// node's fetch, since the JavaScript bindings of the WebDriver projects need a newer node than
// Debian's.

// A port nothing listens on now, for a server that takes its port from the command line.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One X server for the whole test run, on a display number it chooses itself (-displayfd), so
// that no other run's display is taken.
let xServer = null;
function xDisplay() {
  xServer ??= new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (data) => { errors += data; });
    child.stdio[3].on('data', (data) => resolve(`:${data.toString().trim()}`));
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${errors}`)));
    process.on('exit', () => child.kill());
    child.unref();
    child.stdio[2].unref?.();
    child.stdio[3].unref?.();
  });
  return xServer;
}

// What the page printed, kept in the page (the WebDriver protocol does not report it): its
// console calls and its uncaught errors, read back by the test. The static server puts this
// before the page's own scripts.
export const CONSOLE_RECORDER = `(() => {
  const lines = (window.__endscreenLog = []);
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type];
    console[type] = (...args) => { lines.push([type, args.map(String).join(' ')]); original.apply(console, args); };
  }
  addEventListener('error', (event) => lines.push(['page', event.message || 'an error']), true);
  addEventListener('unhandledrejection', (event) => lines.push(['page', String(event.reason)]));
})();`;

const WEBDRIVER_KEYS = {
  Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Space: ' ', Pause: '\uE00B', Control: '\uE009',
  Shift: '\uE008', Alt: '\uE00A', F5: '\uE035', F12: '\uE03C',
};
// Narrower than this, a viewport is a frame in the window (see webkitTab).
const PHONE_WIDTH = 480;
const webdriverKey = (name) => WEBDRIVER_KEYS[name] ?? (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase() : name);

async function webkitTab(settings) {
  const display = await xDisplay();
  const home = mkdtempSync(join(tmpdir(), 'endscreen-webkit-'));
  // Reduced motion is the desktop's setting: GTK's animations turned off.
  mkdirSync(join(home, 'gtk-3.0'));
  writeFileSync(join(home, 'gtk-3.0', 'settings.ini'),
    `[Settings]\ngtk-enable-animations=${settings.reducedMotion ? 0 : 1}\n`);
  let driver, base, output = '';
  const send = async (method, path, body) => {
    const response = await fetch(base + path, {
      method, headers: { 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${path.replace(/^\/session\/[^/]+/, '')}: ${value.error}: ${value.message}`);
    return value;
  };
  // A driver that does not get its browser going (seen on a machine under heavy load) is ended
  // and a fresh one started; a driver left running would keep the test's process from ending.
  let session;
  for (let attempt = 1; ; ++attempt) {
    const port = await freePort();
    driver = spawn(required('WEBKIT_WEBDRIVER'), [`--port=${port}`], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, DISPLAY: display, XDG_CONFIG_HOME: home, GDK_SCALE: String(settings.scale) },
    });
    driver.stdout.on('data', (data) => { output += data; });
    driver.stderr.on('data', (data) => { output += data; });
    base = `http://127.0.0.1:${port}`;
    let failure;
    if (await webdriverReady(base, driver)) {
      try {
        session = await send('POST', '/session', {
          capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: required('WEBKIT_BROWSER'), args: ['--automation'] } } },
        });
        break;
      } catch (error) {
        failure = `no session: ${error.message}`;
      }
    } else {
      failure = 'not ready';
    }
    driver.kill();
    if (attempt === 3) {
      rmSync(home, { recursive: true, force: true });
      throw new Error(`WebKitWebDriver did not start (${failure}): ${output || '(no output)'}`);
    }
  }
  const at = `/session/${session.sessionId}`;
  const log = new Log();
  let harvested = 0;
  const evaluate = async (fn, arg) => {
    // The function's result, or its error, through the callback of an asynchronous script.
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).call(null, arguments[0]))
        .then((value) => done({ value: value === undefined ? null : value }), (error) => done({ error: String(error) }));`;
    const result = await send('POST', `${at}/execute/async`, { script, args: [arg ?? null] });
    if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
    return result.value;
  };
  // The page's lines since last asked (none when the page is between documents).
  const harvest = async () => {
    try {
      const lines = await evaluate(() => window.__endscreenLog ?? []);
      for (const [type, text] of lines.slice(harvested)) log.add(type === 'page' ? `page: ${text}` : `console.${type}: ${text}`, type === 'page' || type === 'error');
      harvested = lines.length;
    } catch {
      // Not readable now; what it held stays for the next look.
    }
  };
  const actions = (sources) => send('POST', `${at}/actions`, { actions: sources });
  const pointAt = (selector, pointerType) => async () => {
    const { x, y } = await evaluate((s) => {
      const box = document.querySelector(s).getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
    }, selector);
    await actions([{
      type: 'pointer', id: pointerType, parameters: { pointerType },
      actions: [{ type: 'pointerMove', x, y, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    }]);
  };
  // The window's size for a viewport: the window holds the viewport and the browser's own bars.
  // The window is resized as the X server gets round to it: the viewport's size is polled, and
  // the request sent again (from the sizes then seen) while it is not right, up to a deadline.
  const sizeWindow = async (width, height) => {
    const deadline = Date.now() + 20000;
    let inner;
    for (let sent = 0; ; ) {
      inner = await evaluate(() => ({ width: innerWidth, height: innerHeight }));
      if (inner.width === width && inner.height === height) return;
      if (Date.now() > deadline) break;
      if (sent === 0 || Date.now() - sent > 2000) {
        const outer = await send('GET', `${at}/window/rect`);
        await send('POST', `${at}/window/rect`, { width: outer.width + width - inner.width, height: outer.height + height - inner.height });
        sent = Date.now();
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`the viewport is ${inner.width}x${inner.height}, not ${width}x${height}`);
  };
  // The browser's window is never narrower than its bar (447 CSS pixels): a phone's viewport is a
  // frame of the phone's size at the top left of a larger window, and the tab works in the frame.
  const framed = settings.viewport.width < PHONE_WIDTH;
  const frame = { width: settings.viewport.width, height: settings.viewport.height };
  const intoFrame = () => send('POST', `${at}/frame`, { id: 0 });
  const toTop = () => send('POST', `${at}/frame`, { id: null });
  const setViewport = async (width, height) => {
    if (!framed) {
      await sizeWindow(width, height);
      return;
    }
    Object.assign(frame, { width, height });
    await toTop();
    await evaluate((size) => {
      const element = document.querySelector('iframe');
      element.style.width = `${size.width}px`;
      element.style.height = `${size.height}px`;
    }, frame);
    await intoFrame();
  };
  let windowSized = false;
  return {
    engine: 'webkit',
    goto: async (url) => {
      await harvest();
      harvested = 0;
      if (framed) await toTop();
      await send('POST', `${at}/url`, { url: framed ? 'about:blank' : url });
      if (!windowSized) {
        windowSized = true;
        await sizeWindow(framed ? 960 : settings.viewport.width, framed ? 720 : settings.viewport.height);
      }
      if (framed) {
        await evaluate(({ src, size }) => new Promise((resolve) => {
          document.body.style.margin = '0';
          const element = document.createElement('iframe');
          element.style.cssText = `border: 0; display: block; width: ${size.width}px; height: ${size.height}px`;
          element.addEventListener('load', resolve, { once: true });
          element.src = src;
          document.body.append(element);
          element.focus();
        }), { src: url, size: frame });
        await intoFrame();
      }
    },
    evaluate,
    press: async (keys) => {
      const names = keys.split('+').map(webdriverKey);
      const down = names.map((value) => ({ type: 'keyDown', value }));
      const up = names.reverse().map((value) => ({ type: 'keyUp', value }));
      await actions([{ type: 'key', id: 'keyboard', actions: [...down, ...up] }]);
    },
    click: (selector) => pointAt(selector, 'mouse')(),
    tap: (selector) => pointAt(selector, 'touch')(),
    setViewport,
    log: async () => { await harvest(); return log.lines; },
    problems: async () => { await harvest(); return log.errors; },
    close: async () => {
      try {
        await send('DELETE', at);
      } finally {
        driver.kill();
        rmSync(home, { recursive: true, force: true });
      }
    },
  };
}

async function webdriverReady(base, driver) {
  for (let waited = 0; waited < 10000 && driver.exitCode === null; waited += 50) {
    try {
      const response = await fetch(`${base}/status`);
      if (response.ok && (await response.json()).value.ready) return true;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}
