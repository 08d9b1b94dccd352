// The end screen's WebAssembly module as a machine the page drives one frame at a time.
//
// The program inside is straight-line and never returns. Its host suspends it (asyncify unwinds
// the call stack into memory) each time a whole frame has been written, when it waits for a
// keystroke, and when it ends; step() resumes it (rewinds the stack and carries on) until the next
// of those. Keystrokes and Ctrl-Break are put in while it is suspended.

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
  #glyphs = null;
  #ninth = null;
  #keyGiven = false;

  // A fresh run of the program from a compiled module (WebAssembly.Module) or its bytes.
  static async start(module) {
    const machine = new Machine();
    const compiled = module instanceof WebAssembly.Module ? module : await WebAssembly.compile(module);
    const instance = await WebAssembly.instantiate(compiled, { env: machine.#imports() });
    machine.#attach(instance);
    return machine;
  }

  #imports() {
    return {
      frame_written: () => this.#suspend('frame'),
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

  // Runs the program until it has written its next frame ('frame'), waits for a keystroke
  // ('waiting') or has ended ('ended'). After 'ended' it never runs again.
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

  // The text screen's font: 16 rows for each of the 256 characters, and which fill the ninth column.
  get glyphs() {
    if (this.#glyphs === null) {
      this.#glyphs = new Uint8Array(256 * 16);
      this.#ninth = new Uint8Array(256);
      for (let c = 0; c < 256; ++c) {
        this.#glyphs.set(this.#bytes(this.#exports.glyph_8x16(c), 16), c * 16);
        this.#ninth[c] = this.#exports.glyph_ninth_column(c);
      }
    }
    return this.#glyphs;
  }
  get ninthColumn() {
    this.glyphs;
    return this.#ninth;
  }
}
