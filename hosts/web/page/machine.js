// The end screen's WebAssembly module as a machine the page drives one frame at a time.
//
// The program inside is straight-line and never returns. Its host suspends it (asyncify unwinds
// the call stack into memory) each time a whole frame has been written, when the display is shown
// again after a blank, when it waits for a keystroke, and when it ends; step() resumes it (rewinds
// the stack and carries on) until the next of those. Keystrokes and Ctrl-Break are put in while it
// is suspended; the module's keyboard buffer holds a break that comes before the program has
// hooked it, and hands it over when the hook is installed.

// asyncify_get_state values.
const NORMAL = 0;
const UNWINDING = 1;

export class Machine {
  #exports;
  #area;
  #rewinding = false;
  #started = false;
  #reason = null;
  #textChanged = true;
  #output = [];
  #keyGiven = false;

  // A fresh run of the program from a compiled module (WebAssembly.Module) or its bytes;
  // heapBlocks, when given, is a smaller heap (in 64,000-byte blocks), as a machine with less
  // memory has.
  static async start(module, { heapBlocks } = {}) {
    const machine = new Machine();
    const compiled = module instanceof WebAssembly.Module ? module : await WebAssembly.compile(module);
    const instance = await WebAssembly.instantiate(compiled, { env: machine.#imports() });
    machine.#attach(instance);
    if (heapBlocks !== undefined) machine.#exports.endscreen_limit_heap(heapBlocks);
    return machine;
  }

  // The module's exports, for tests that look inside.
  get exports() { return this.#exports; }

  #imports() {
    return {
      frame_written: () => this.#suspend('frame'),
      display_shown: () => this.#suspend('shown'),
      wait_keystroke: () => this.#suspend('waiting'),
      end_process: () => this.#suspend('ended'),
      text_written: () => { this.#textChanged = true; },
      write_output: (text, length) => {
        this.#output.push(...new Uint8Array(this.#exports.memory.buffer, text, length));
      },
    };
  }

  #attach(instance) {
    this.#exports = instance.exports;
    this.#exports.__wasm_call_ctors?.();
    this.#area = this.#exports.endscreen_unwind_area();
  }

  #suspend(reason) {
    if (this.#rewinding) {
      // Back where the program was suspended: let it carry on from here.
      this.#exports.asyncify_stop_rewind();
      this.#rewinding = false;
      return;
    }
    this.#reason = reason;
    this.#exports.endscreen_unwind_area();  // an empty save area for this unwinding
    this.#exports.asyncify_start_unwind(this.#area);
  }

  // Runs the program until it has written its next frame ('frame'), shown the display after a
  // blank ('shown'), waits for a keystroke ('waiting') or has ended ('ended'). After 'ended' it
  // never runs again.
  step() {
    if (this.#reason === 'ended') return 'ended';
    if (this.#started) {
      this.#exports.asyncify_start_rewind(this.#area);
      this.#rewinding = true;
    }
    this.#started = true;
    this.#reason = null;
    this.#keyGiven = false;
    try {
      this.#exports.endscreen_run();
    } catch (error) {
      this.#reason = 'ended';
      throw error;
    }
    if (this.#exports.asyncify_get_state() !== UNWINDING || this.#reason === null) {
      this.#reason = 'ended';
      throw new Error('the program returned instead of suspending');
    }
    this.#exports.asyncify_stop_unwind();
    if (this.#exports.asyncify_get_state() !== NORMAL) throw new Error('the program did not stop unwinding');
    return this.#reason;
  }

  get ended() { return this.#reason === 'ended'; }
  // Waiting for a keystroke that has not been given since.
  get waitingForKey() { return this.#reason === 'waiting' && !this.#keyGiven; }

  // A keystroke word (scan code << 8 | ASCII) into the keyboard buffer.
  keystroke(word) {
    this.#exports.endscreen_keystroke(word & 0xffff);
    this.#keyGiven = true;
  }
  // Ctrl-Break: 0x0000 into the buffer and the program's break routine called.
  ctrlBreak() {
    this.#exports.endscreen_break();
    this.#keyGiven = true;
  }

  #bytes(address, length) { return new Uint8Array(this.#exports.memory.buffer, address, length); }
  #word(address) { return new Uint32Array(this.#exports.memory.buffer, address, 1)[0]; }

  // What the display holds now: views into the module's memory, valid until the next step.
  get frame() { return this.#bytes(this.#exports.view_frame(), 320 * 200); }
  get colours() { return this.#bytes(this.#exports.view_colours(), 768); }
  get textCells() { return this.#bytes(this.#exports.view_text(), 80 * 25 * 2); }
  get graphicsMode() { return this.#word(this.#exports.view_mode()) === 0x13; }
  get shown() { return this.#word(this.#exports.view_shown()) !== 0; }
  get cursor() {
    return { row: this.#word(this.#exports.view_cursor_row()), column: this.#word(this.#exports.view_cursor_column()) };
  }
  get framesWritten() { return this.#word(this.#exports.view_frames_written()); }
  get status() { return this.#word(this.#exports.view_status()); }
  get output() { return String.fromCharCode(...this.#output); }

  // True once after each change of the text screen.
  takeTextChanged() {
    const changed = this.#textChanged;
    this.#textChanged = false;
    return changed;
  }

  // The text screen as pixels: 720x400 text-colour indices (0..15), drawn by the module from its
  // cells, cursor and blink phase; the whole screen, or one cell.
  drawText(cursorOn, blinkOn) { this.#exports.endscreen_draw_text(cursorOn ? 1 : 0, blinkOn ? 1 : 0); }
  drawCell(row, column, cursorOn, blinkOn) {
    this.#exports.endscreen_draw_cell(row, column, cursorOn ? 1 : 0, blinkOn ? 1 : 0);
  }
  get raster() { return this.#bytes(this.#exports.view_raster(), 720 * 400); }

  // What the canvas shows, as RGBA bytes converted by the module: the frame through the colour
  // registers (black while blanked), or the text raster as the last drawText or drawCell left it.
  // A view into the module's memory for an ImageData of width x height, valid until the next step.
  drawFrame() {
    this.#exports.endscreen_draw_frame();
    return this.canvasPixels(320, 200);
  }
  canvasPixels(width, height) {
    return new Uint8ClampedArray(this.#exports.memory.buffer, this.#exports.view_canvas(), width * height * 4);
  }
  // The 16 text colours, red, green, blue in 6-bit intensities.
  get textColours() { return this.#bytes(this.#exports.view_text_colours(), 48); }
}
