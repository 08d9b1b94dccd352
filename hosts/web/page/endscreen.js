// The page: runs the end screen's module at 70 frames per second over animation frames, shows its
// display on the canvas, hands it the keyboard (and a tap on the picture as Enter), and says how
// the run ended.
import { FrameClock, MOST_FRAMES_PER_ANIMATION_FRAME, TICKS_PER_SECOND } from './clock.js';
import { translateKey } from './keys.js';
import { fetchModule } from './loader.js';
import { setUpCrtLook } from './crt.js';
import { fitCanvas as fitToStage, followLayout } from './fit.js';
import { Machine } from './machine.js';
import {
  CELL_HEIGHT, CELL_WIDTH, CHARACTER_BLINK_FRAMES, CURSOR_BLINK_FRAMES, FRAME_COLUMNS, FRAME_ROWS,
  TEXT_COLUMNS, TEXT_HEIGHT, TEXT_WIDTH, anyBlinking, rgbaWord, textLines,
} from './screen.js';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const clock = new FrameClock();
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

// A tap or click on the picture is the Enter key.
const TAP = { keystroke: 0x1c0d };

let module = null;
let machine = null;
// 'loading' (no program yet: keys are queued), 'paused' (reduced motion: the first frame shown
// still until a key, a tap or play), 'running', 'ended', 'failed' (the program could not be
// loaded: the keyboard is the browser's again).
let phase = 'loading';
let queued = [];     // what the user pressed before the program ran, in order
let carried = 0;     // program frames owed to the next animation frame
let textShownAt = null;
let drawnLook = null;
let iconSet = false;
let idleTimer = null;

// What automation (and the curious) can read: which program frame is on the canvas, when the first
// visible one appeared, how the run ended, and how often the text screen was drawn.
const status = {};
window.endscreen = status;
function resetStatus() {
  Object.assign(status, {
    framesShown: 0, firstFrameMs: status.firstFrameMs ?? null, presented: [], ended: false,
    exitStatus: null, framesWritten: 0, textScreen: false, textDrawn: { whole: 0, cells: 0 }, creditLines: [],
  });
}

function useSize(width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    fitCanvas();
  }
}

// The canvas's fit to the space above the bar: the credits may give way to text once the run
// has ended.
function fitCanvas() {
  status.creditsAsText = fitToStage(canvas, phase === 'ended');
}

function presentGraphics(now) {
  textShownAt = null;
  drawnLook = null;
  useSize(FRAME_COLUMNS, FRAME_ROWS);
  // The module converts the frame; the canvas takes its pixels straight from the module's memory.
  context.putImageData(new ImageData(machine.drawFrame(), FRAME_COLUMNS, FRAME_ROWS), 0, 0);
  status.framesShown = machine.framesWritten;
  if (machine.shown) {
    if (status.presented.length < 8) status.presented.push(machine.framesWritten);
    if (status.firstFrameMs === null) status.firstFrameMs = now;
    $('loading').hidden = true;
    if (!iconSet) setIcon();
  }
}

// The text screen, drawn by the module: whole when its cells changed (or characters blink), and
// only the cursor's cell when just the cursor's phase changed.
function presentText(now) {
  if (textShownAt === null) textShownAt = now;
  const tick = Math.floor(((now - textShownAt) * TICKS_PER_SECOND) / 1000);
  const cursorOn = Math.floor(tick / CURSOR_BLINK_FRAMES) % 2 === 0;
  const blinkOn = Math.floor(tick / CHARACTER_BLINK_FRAMES) % 2 === 0;
  const blinking = anyBlinking(machine.textCells);
  const changed = machine.takeTextChanged() || canvas.width !== TEXT_WIDTH || drawnLook === null;
  if (!changed && cursorOn === drawnLook.cursorOn && (!blinking || blinkOn === drawnLook.blinkOn)) return;
  useSize(TEXT_WIDTH, TEXT_HEIGHT);
  if (changed || blinking) {
    machine.drawText(cursorOn, blinkOn);
    context.putImageData(new ImageData(machine.canvasPixels(TEXT_WIDTH, TEXT_HEIGHT), TEXT_WIDTH, TEXT_HEIGHT), 0, 0);
    ++status.textDrawn.whole;
  } else {
    const { row, column } = machine.cursor;
    machine.drawCell(row, column, cursorOn, blinkOn);
    const x = column * CELL_WIDTH, y = row * CELL_HEIGHT;
    const image = new ImageData(machine.canvasPixels(TEXT_WIDTH, TEXT_HEIGHT), TEXT_WIDTH, TEXT_HEIGHT);
    context.putImageData(image, 0, 0, x, y, CELL_WIDTH, CELL_HEIGHT);
    ++status.textDrawn.cells;
  }
  drawnLook = { cursorOn, blinkOn };
  status.textScreen = true;
}

function present(now) {
  if (machine.graphicsMode) presentGraphics(now);
  else presentText(now);
}

// The tab's icon: the middle of the first frame shown.
function setIcon() {
  iconSet = true;
  const icon = document.createElement('canvas');
  icon.width = icon.height = 32;
  icon.getContext('2d').drawImage(canvas, 60, 0, 200, 200, 0, 0, 32, 32);
  $('icon').href = icon.toDataURL();
}

// Runs the program frames owed at this animation frame. A frame written while the display is
// blanked shows nothing and takes no tick; the frame the unblank shows is presented at a tick of
// its own before the next one is drawn.
function runFrames(now) {
  const owed = Math.min(MOST_FRAMES_PER_ANIMATION_FRAME, clock.advance(now) + carried);
  carried = 0;
  for (let done = 0; done < owed && !machine.ended && !machine.waitingForKey;) {
    const reason = machine.step();
    if (reason === 'frame' && !machine.shown) continue;
    ++done;
    if (reason === 'shown') {
      carried = owed - done;
      if (phase === 'paused') carried = 0;
      return reason;
    }
  }
  return null;
}

function animationFrame(now) {
  try {
    const reason = runFrames(now);
    present(now);
    if (reason === 'shown' && phase === 'paused') return;  // the first frame, held still
  } catch (error) {
    fail(`The program stopped: ${error.message}`);
    throw error;
  }
  if (machine.ended) {
    finish();
    keepShowing();
    return;
  }
  requestAnimationFrame(animationFrame);
}

// After the end the text screen stays; it is looked at again only when its cursor is next due to
// change, so an idle credits screen costs next to nothing.
function keepShowing() {
  clearTimeout(idleTimer);
  if (phase !== 'ended' || machine.graphicsMode) return;
  const now = performance.now();
  present(now);
  const period = (CURSOR_BLINK_FRAMES * 1000) / TICKS_PER_SECOND;
  const due = period - ((now - textShownAt) % period);
  idleTimer = setTimeout(keepShowing, due + 1);
}

function endingText() {
  const code = machine.status;
  switch (code) {
    case 0: return 'The end: the credits (exit status 0).';
    case 255: return 'Stopped with Ctrl-Break (exit status 255).';
    case 203: return `Out of memory: ${machine.output.trim()} (exit status 203).`;
    default: return `Ended with exit status ${code}.`;
  }
}

// A text colour (0..15) as CSS.
function cssColour(index) {
  const word = rgbaWord(...machine.textColours.subarray(index * 3, index * 3 + 3));
  const rgb = new Uint8Array(new Uint32Array([word]).buffer);
  return `rgb(${rgb[0]} ${rgb[1]} ${rgb[2]})`;
}

// The text screen's lines in the page as text, in the screen's colours, for screen readers, for
// copying and for screens too small for the drawn text; addresses are links.
function showCreditsText() {
  const credits = $('credits');
  credits.replaceChildren();
  const lines = machine.graphicsMode ? [] : textLines(machine.textCells);
  const cells = machine.textCells;
  const colours = new Map();
  const colour = (index) => colours.get(index) ?? colours.set(index, cssColour(index)).get(index);
  lines.forEach((line, row) => {
    const p = document.createElement('div');
    // Runs of one attribute, inside or outside an address.
    const links = [...line.matchAll(/(?:https?|ftp):\/\/\S+/g)].map((m) => [m.index, m.index + m[0].length]);
    let parent = p;
    for (let column = 0; column < line.length;) {
      const link = links.find(([start, end]) => column >= start && column < end);
      if (link && column === link[0]) {
        parent = document.createElement('a');
        parent.href = line.slice(link[0], link[1]);
        p.append(parent);
      }
      const end = link ? link[1] : links.find(([start]) => start > column)?.[0] ?? line.length;
      const attribute = cells[(row * TEXT_COLUMNS + column) * 2 + 1];
      let next = column + 1;
      while (next < end && cells[(row * TEXT_COLUMNS + next) * 2 + 1] === attribute) ++next;
      const span = document.createElement('span');
      span.textContent = line.slice(column, next);
      span.style.color = colour(attribute & 15);
      if ((attribute & 0x70) !== 0) span.style.backgroundColor = colour((attribute >> 4) & 7);
      parent.append(span);
      if (link && next === link[1]) parent = p;
      column = next;
    }
    if (line === '') p.append('\u00a0');
    credits.append(p);
  });
  $('copy').hidden = lines.length === 0;
  return lines;
}

function finish() {
  phase = 'ended';
  Object.assign(status, { ended: true, exitStatus: machine.status, framesWritten: machine.framesWritten });
  $('hint').hidden = true;
  $('keyboard-hint').hidden = true;
  $('play').hidden = true;
  $('status').textContent = endingText();
  status.creditLines = showCreditsText();
  $('again').hidden = false;
  fitCanvas();
}

// The program cannot run: say what failed and what to do, and leave the keyboard to the browser
// (so that a reload, the developer tools and Tab work again).
function fail(text) {
  phase = 'failed';
  queued = [];
  $('message').textContent = text;
  $('message').hidden = false;
  $('hint').hidden = true;
  $('keyboard-hint').hidden = true;
  $('loading').hidden = true;
  $('play').hidden = true;
}

// A key or tap: to the program while it runs, queued until it does.
function give(meaning) {
  if (phase === 'paused' || (phase === 'loading' && reducedMotion.matches)) {
    play();
    return;
  }
  if (phase === 'loading') {
    queued.push(meaning);
    return;
  }
  if (meaning.ctrlBreak) machine.ctrlBreak();
  else machine.keystroke(meaning.keystroke);
  // A program waiting for a key goes on at the next animation frame.
}

let playRequested = false;
function play() {
  if (phase === 'loading') {
    playRequested = true;
    return;
  }
  if (phase !== 'paused') return;
  phase = 'running';
  $('play').hidden = true;
  $('hint').textContent = 'press any key or tap';
  clock.reset();
  requestAnimationFrame(animationFrame);
}

async function run() {
  $('again').hidden = true;
  $('copy').hidden = true;
  $('status').textContent = '';
  $('credits').replaceChildren();
  $('hint').hidden = false;
  $('keyboard-hint').hidden = fullscreen.hidden;
  resetStatus();
  try {
    machine = await Machine.start(module);
  } catch (error) {
    fail(`Cannot start the program (${error.message}). Reload the page to try again; if it goes on, `
      + 'copy the folder to the server again.');
    console.error(error);
    return;
  }
  // What was typed while the page loaded, in order, before the program's first step: a key
  // waiting at the start ends the picture after two frames, as on a PC.
  for (const meaning of queued) {
    if (meaning.ctrlBreak) machine.ctrlBreak();
    else machine.keystroke(meaning.keystroke);
  }
  queued = [];
  clock.reset();
  carried = 0;
  textShownAt = null;
  drawnLook = null;
  if (reducedMotion.matches && !playRequested) {
    phase = 'paused';
    $('hint').textContent = 'press any key, tap or play';
    $('play').hidden = false;
  } else {
    phase = 'running';
  }
  playRequested = false;
  // Where keys are read from; no ring unless the reader goes there with Tab.
  canvas.focus({ focusVisible: false });
  requestAnimationFrame(animationFrame);
}

// Every key the program knows belongs to it while it runs or is about to, wherever the focus is
// on the page; the browser's default for that key is suppressed.
addEventListener('keydown', (event) => {
  if (phase === 'ended' || phase === 'failed') return;
  const meaning = translateKey(event);
  if (meaning === null) return;
  event.preventDefault();
  give(meaning);
});
canvas.addEventListener('pointerdown', (event) => {
  if (phase === 'ended' || phase === 'failed' || event.button !== 0) return;
  event.preventDefault();
  canvas.focus();
  give(TAP);
});
$('play').addEventListener('click', play);
$('again').addEventListener('click', () => {
  clearTimeout(idleTimer);
  phase = 'loading';
  run();
});
$('copy').addEventListener('click', async () => {
  const text = (status.creditLines ?? []).join('\n');
  try {
    await navigator.clipboard.writeText(text);
    $('status').textContent = 'The credits are copied.';
  } catch {
    // No clipboard here: select the text so that the user can copy it.
    getSelection().selectAllChildren($('credits'));
    $('status').textContent = 'The credits are selected: copy them with the keyboard.';
  }
});
const fullscreen = $('fullscreen');
fullscreen.hidden = !document.fullscreenEnabled;
fullscreen.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
});
const crtLook = setUpCrtLook(canvas, fullscreen);
// The space for the picture changes with the window and with the bar under it; the monitor
// look's layer follows the canvas.
followLayout(canvas, (canvasPixels) => {
  fitCanvas();
  crtLook.resized(canvasPixels);
});
document.addEventListener('fullscreenchange', () => {
  fullscreen.textContent = document.fullscreenElement ? 'leave fullscreen' : 'fullscreen';
  fitCanvas();
});

async function load() {
  resetStatus();
  try {
    module = await fetchModule();
  } catch (error) {
    // Opened as a file, the page has said already why nothing can load.
    fail(location.protocol === 'file:' ? $('message').textContent : error.message);
    console.error(error.message);
    return;
  }
  await run();
}

load();
