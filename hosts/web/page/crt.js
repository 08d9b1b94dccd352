// The monitor look on the page: the gaps between a VGA monitor's 400 scanlines, as a layer over
// the canvas. It is drawn once for the canvas's size in display pixels (again only when that size
// changes), on the rows the hosts' shared unit darkens and by the same factor: black at alpha
// 153/255 over a colour leaves each channel at 102/255 of it. The canvas below keeps its sharp
// pixels, so the page shows what the unit draws for the same frame at the same size (the soft
// blend, the unit's other option, would need every frame redrawn and is left to the window and
// the capture). A button beside "fullscreen" turns it on and off, remembered in localStorage; it
// does not move, so reduced motion leaves it allowed.

export const SCANLINES = 400;
export const GAP_LEVEL = 102;  // of 255
// The gaps appear once every scanline has at least two display rows.
export const ROWS_PER_SCANLINE_FOR_GAPS = 2;

// The gaps of a picture `height` display rows high, as [first, end) row ranges: each scanline s
// covers the rows whose centres fall in it, (2y + 1) * 400 / 2height rounded down, and the last
// third of them (at least one) is its gap. None below 800 rows.
export function gapRows(height) {
  const gaps = [];
  if (height < ROWS_PER_SCANLINE_FOR_GAPS * SCANLINES) return gaps;
  for (let y = 0; y < height;) {
    const scanline = Math.floor(((2 * y + 1) * SCANLINES) / (2 * height));
    const end = Math.min(height, Math.floor((2 * (scanline + 1) * height + SCANLINES - 1) / (2 * SCANLINES)));
    const run = Math.max(end - y, 1);
    gaps.push([end - Math.max(1, Math.floor(run / 3)), end]);
    y += run;
  }
  return gaps;
}

const STORAGE_KEY = 'endscreen-crt';

function remembered() {
  try {
    return localStorage.getItem(STORAGE_KEY) === 'on';
  } catch {
    return false;  // storage turned off: the look starts off
  }
}

function remember(on) {
  try {
    localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // Not remembered where the page may not store anything; it still works for this visit.
  }
}

// Puts the button after `beside` and the layer over `canvas`, inside its parent. The page tells
// the look when the canvas's size or place changes.
export function setUpCrtLook(canvas, beside) {
  const stage = canvas.parentElement;
  const layer = document.createElement('canvas');
  layer.id = 'crt-layer';
  layer.setAttribute('aria-hidden', 'true');
  Object.assign(layer.style, { position: 'absolute', pointerEvents: 'none', display: 'none' });
  if (getComputedStyle(stage).position === 'static') stage.style.position = 'relative';
  stage.append(layer);

  const button = document.createElement('button');
  button.id = 'crt';
  button.type = 'button';
  button.textContent = 'CRT';
  button.title = 'scanlines, as a VGA monitor showed the picture';
  beside.after(button);

  let on = remembered();
  let devicePixels = null;  // the canvas's size in display pixels, as last told

  function draw() {
    button.setAttribute('aria-pressed', String(on));
    if (!on || devicePixels === null) {
      layer.style.display = 'none';
      return;
    }
    const { width, height } = devicePixels;
    layer.style.display = 'block';
    layer.style.left = `${canvas.offsetLeft}px`;
    layer.style.top = `${canvas.offsetTop}px`;
    layer.style.width = `${canvas.clientWidth}px`;
    layer.style.height = `${canvas.clientHeight}px`;
    if (layer.width !== width || layer.height !== height) {
      layer.width = width;
      layer.height = height;
    }
    const context = layer.getContext('2d');
    context.clearRect(0, 0, width, height);
    context.fillStyle = `rgba(0, 0, 0, ${(255 - GAP_LEVEL) / 255})`;
    for (const [first, end] of gapRows(height)) context.fillRect(0, first, width, end - first);
  }

  button.addEventListener('click', () => {
    on = !on;
    remember(on);
    draw();
  });
  draw();
  return {
    // The canvas's size in display pixels, after it or the space around it changed.
    resized(canvasPixels) {
      devicePixels = canvasPixels;
      draw();
    },
  };
}
