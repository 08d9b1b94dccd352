// How the page fits its canvas to the space above the bar, and how it follows that space as it
// changes. The picture fills the largest 4:3 box with sharp pixels. The text screen is scaled by
// a whole number of display pixels when that fills most of the box, and smoothly to the whole box
// otherwise, so that no stroke of its letters is lost when it is shown smaller than 720 pixels;
// where its cells would be drawn under SMALLEST_CELL pixels high, as on a small phone, the
// credits are shown as text in its place.
import { TEXT_ROWS, TEXT_WIDTH } from './screen.js';

// Below this height of a character cell in CSS pixels the drawn text screen is too small to read,
// and the credits are shown as text instead.
export const SMALLEST_CELL = 12;

// The largest 4:3 box the stage holds, in CSS pixels.
function stageBox(stage) {
  const style = getComputedStyle(stage);
  const width = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const height = stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  return Math.max(0, Math.min(width, (height * 4) / 3));
}

// Sizes `canvas` for its stage; `mayBeText` says whether the text screen may give way to the
// credits as text (once the program has ended). Says whether the credits are shown as text.
export function fitCanvas(canvas, mayBeText) {
  canvas.classList.remove('smooth');
  canvas.style.width = canvas.style.height = '';
  const box = stageBox(canvas.parentElement);
  const asText = canvas.width === TEXT_WIDTH && mayBeText && (box * 3) / 4 / TEXT_ROWS < SMALLEST_CELL;
  document.querySelector('main').classList.toggle('credits-as-text', asText);
  if (canvas.width !== TEXT_WIDTH || asText) return asText;
  const ratio = devicePixelRatio || 1;
  const whole = Math.floor((box * ratio) / TEXT_WIDTH);
  if (whole >= 1 && whole * TEXT_WIDTH >= 0.8 * box * ratio) {
    const width = (whole * TEXT_WIDTH) / ratio;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${(width * 3) / 4}px`;
  } else {
    canvas.classList.add('smooth');
  }
  return asText;
}

// The size of an observed element in display pixels: exact where the browser reports them, else
// the CSS size scaled. An emulated ratio (a browser's device emulation) reports CSS pixels as the
// exact size, and the scaled size is taken.
function displayPixels(entry) {
  const ratio = devicePixelRatio || 1;
  const scaled = {
    width: Math.round(entry.contentRect.width * ratio),
    height: Math.round(entry.contentRect.height * ratio),
  };
  const exact = entry.devicePixelContentBoxSize?.[0];
  const near = exact && Math.abs(exact.inlineSize - scaled.width) <= 1 && Math.abs(exact.blockSize - scaled.height) <= 1;
  return near ? { width: exact.inlineSize, height: exact.blockSize } : scaled;
}

// Calls layOut(canvasDisplayPixels) after the stage (the window, the bar under it) or the canvas
// changes size. One observer watches both, and its callback only notes the sizes: the layout
// work, which resizes the canvas, waits for the next animation frame, once for every change
// before it. Resizing an observed element inside the observer's callback makes browsers report a
// loop with undelivered notifications (WebKit even when the sizes settle at once); resized
// between frames, the canvas is simply observed again in the next one.
export function followLayout(canvas, layOut) {
  let canvasPixels = null;
  let due = false;
  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) if (entry.target === canvas) canvasPixels = displayPixels(entry);
    if (due) return;
    due = true;
    requestAnimationFrame(() => {
      due = false;
      layOut(canvasPixels);
    });
  });
  observer.observe(canvas.parentElement);
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(canvas);
  }
}
