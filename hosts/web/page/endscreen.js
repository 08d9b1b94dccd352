// The page: runs the end screen's module at 70 frames per second over animation frames, shows
// its display on the canvas and hands it the keyboard.
import { FrameClock, TICKS_PER_SECOND } from './clock.js';
import { translateKey } from './keys.js';
import { Machine } from './machine.js';
import {
  CHARACTER_BLINK_FRAMES, CURSOR_BLINK_FRAMES, FRAME_COLUMNS, FRAME_ROWS, TEXT_HEIGHT, TEXT_WIDTH,
  anyBlinking, drawGraphics, drawText,
} from './screen.js';

const canvas = document.getElementById('screen');
const again = document.getElementById('again');
const message = document.getElementById('message');
const context = canvas.getContext('2d', { alpha: false });
const clock = new FrameClock();

let module = null;
let machine = null;
let image = null;
let pixels = null;
let textShownAt = null;  // when the text screen appeared, for its blinking
let blinkPhase = null;

// What automation (and the curious) can read: which program frame is on the canvas, and when the
// first visible one appeared.
const status = { framesShown: 0, firstFrameMs: null, ended: false, exitStatus: null, textScreen: false };
window.endscreen = status;

function useSize(width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (image === null || image.width !== width || image.height !== height) {
    image = context.createImageData(width, height);
    pixels = new Uint32Array(image.data.buffer);
  }
}

function present(now) {
  if (machine.graphicsMode) {
    textShownAt = null;
    useSize(FRAME_COLUMNS, FRAME_ROWS);
    drawGraphics(machine.frame, machine.colours, machine.shown, pixels);
    context.putImageData(image, 0, 0);
    status.framesShown = machine.framesWritten;
    if (status.firstFrameMs === null && machine.shown) status.firstFrameMs = now;
    return;
  }
  // The text screen: drawn when it changed, and as its cursor and blinking characters blink.
  if (textShownAt === null) textShownAt = now;
  const tick = Math.floor(((now - textShownAt) * TICKS_PER_SECOND) / 1000);
  const cursorOn = Math.floor(tick / CURSOR_BLINK_FRAMES) % 2 === 0;
  const blinkOn = Math.floor(tick / CHARACTER_BLINK_FRAMES) % 2 === 0;
  const cells = machine.textCells;
  const phase = `${cursorOn}${anyBlinking(cells) ? blinkOn : ''}`;
  if (!machine.takeTextChanged() && phase === blinkPhase && canvas.width === TEXT_WIDTH) return;
  blinkPhase = phase;
  useSize(TEXT_WIDTH, TEXT_HEIGHT);
  drawText(cells, machine.glyphs, machine.ninthColumn, { ...machine.cursor, on: cursorOn }, blinkOn, pixels);
  context.putImageData(image, 0, 0);
  status.textScreen = true;
}

function finish() {
  status.ended = true;
  status.exitStatus = machine.status;
  again.hidden = false;
}

function animationFrame(now) {
  try {
    const frames = clock.advance(now);
    for (let i = 0; i < frames && !machine.ended && !machine.waitingForKey; ++i) machine.step();
    present(now);
  } catch (error) {
    message.textContent = `The program stopped: ${error.message}`;
    throw error;
  }
  if (machine.ended) {
    finish();
    // The text screen stays; its cursor keeps blinking.
    requestAnimationFrame(keepShowing);
    return;
  }
  requestAnimationFrame(animationFrame);
}

function keepShowing(now) {
  if (machine.graphicsMode || status.ended === false) return;
  present(now);
  requestAnimationFrame(keepShowing);
}

async function run() {
  again.hidden = true;
  Object.assign(status, { framesShown: 0, ended: false, exitStatus: null, textScreen: false });
  machine = await Machine.start(module);
  clock.reset();
  textShownAt = null;
  blinkPhase = null;
  canvas.focus();
  requestAnimationFrame(animationFrame);
}

// Every key belongs to the program while it runs, wherever the focus is on the page.
window.addEventListener('keydown', (event) => {
  if (machine === null || machine.ended) return;
  const meaning = translateKey(event);
  if (meaning === null) return;
  event.preventDefault();
  if (meaning.ctrlBreak) {
    machine.ctrlBreak();
  } else {
    machine.keystroke(meaning.keystroke);
  }
  // A program waiting for a key goes on at the next animation frame.
});
// A click anywhere gives the page the keyboard (inside a frame, for instance).
document.addEventListener('pointerdown', () => canvas.focus());
again.addEventListener('click', () => {
  status.ended = false;
  run();
});

async function load() {
  try {
    // Bytes first and then compile, so that no server needs the right type for .wasm.
    const response = await fetch(new URL('endscreen.wasm', import.meta.url));
    if (!response.ok) throw new Error(`endscreen.wasm: ${response.status} ${response.statusText}`);
    module = await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    message.textContent = `Cannot load the program: ${error.message}`;
    throw error;
  }
  await run();
}

load();
