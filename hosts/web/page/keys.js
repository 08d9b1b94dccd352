// Keys of the browser as the keyboard BIOS hands them out: keystroke words, scan code << 8 | ASCII,
// for the US layout of the enhanced keyboard. KeyboardEvent.code names the physical key, which
// gives the scan code and the forms of the non-typing keys; KeyboardEvent.key gives the character a
// typing key makes in the user's layout.

const PLAIN = 0;   // the table's forms as they are
const TYPING = 1;  // its normal and Shift forms type a printable character, which follows the layout
const LETTER = 2;  // a letter: Ctrl gives its control code wherever the layout puts it
const KEYPAD = 4;  // a keypad key with a cursor and a digit form: the digit when Num Lock gives one

const word = (scan, ascii = 0) => ((scan << 8) | ascii) & 0xffff;

// code -> [normal, shift, ctrl, alt, class]; 0 where the BIOS buffers nothing for that form (the
// word 0x0000 itself belongs to Ctrl-Break alone). For the keypad the normal form is the cursor
// function, the Shift form the digit.
const KEYS = new Map([
  ['Escape', [0x011b, 0x011b, 0x011b, 0x0100, PLAIN]],
  ['Digit1', [0x0231, 0x0221, 0, 0x7800, TYPING]],
  ['Digit2', [0x0332, 0x0340, 0x0300, 0x7900, TYPING]],
  ['Digit3', [0x0433, 0x0423, 0, 0x7a00, TYPING]],
  ['Digit4', [0x0534, 0x0524, 0, 0x7b00, TYPING]],
  ['Digit5', [0x0635, 0x0625, 0, 0x7c00, TYPING]],
  ['Digit6', [0x0736, 0x075e, 0x071e, 0x7d00, TYPING]],
  ['Digit7', [0x0837, 0x0826, 0, 0x7e00, TYPING]],
  ['Digit8', [0x0938, 0x092a, 0, 0x7f00, TYPING]],
  ['Digit9', [0x0a39, 0x0a28, 0, 0x8000, TYPING]],
  ['Digit0', [0x0b30, 0x0b29, 0, 0x8100, TYPING]],
  ['Minus', [0x0c2d, 0x0c5f, 0x0c1f, 0x8200, TYPING]],
  ['Equal', [0x0d3d, 0x0d2b, 0, 0x8300, TYPING]],
  ['Backspace', [0x0e08, 0x0e08, 0x0e7f, 0x0e00, PLAIN]],
  ['Tab', [0x0f09, 0x0f00, 0x9400, 0xa500, PLAIN]],
  ['BracketLeft', [0x1a5b, 0x1a7b, 0x1a1b, 0x1a00, TYPING]],
  ['BracketRight', [0x1b5d, 0x1b7d, 0x1b1d, 0x1b00, TYPING]],
  ['Enter', [0x1c0d, 0x1c0d, 0x1c0a, 0x1c00, PLAIN]],
  ['Semicolon', [0x273b, 0x273a, 0, 0x2700, TYPING]],
  ['Quote', [0x2827, 0x2822, 0, 0x2800, TYPING]],
  ['Backquote', [0x2960, 0x297e, 0, 0x2900, TYPING]],
  ['Backslash', [0x2b5c, 0x2b7c, 0x2b1c, 0x2b00, TYPING]],
  ['Comma', [0x332c, 0x333c, 0, 0x3300, TYPING]],
  ['Period', [0x342e, 0x343e, 0, 0x3400, TYPING]],
  ['Slash', [0x352f, 0x353f, 0, 0x3500, TYPING]],
  ['Space', [0x3920, 0x3920, 0x3920, 0x3920, TYPING]],
  ['IntlBackslash', [0x565c, 0x567c, 0, 0, TYPING]],
  ['F11', [0x8500, 0x8700, 0x8900, 0x8b00, PLAIN]],
  ['F12', [0x8600, 0x8800, 0x8a00, 0x8c00, PLAIN]],
  // The grey cursor and editing block.
  ['Insert', [0x5200, 0x5200, 0x9200, 0xa200, PLAIN]],
  ['Home', [0x4700, 0x4700, 0x7700, 0x9700, PLAIN]],
  ['PageUp', [0x4900, 0x4900, 0x8400, 0x9900, PLAIN]],
  ['Delete', [0x5300, 0x5300, 0x9300, 0xa300, PLAIN]],
  ['End', [0x4f00, 0x4f00, 0x7500, 0x9f00, PLAIN]],
  ['PageDown', [0x5100, 0x5100, 0x7600, 0xa100, PLAIN]],
  ['ArrowUp', [0x4800, 0x4800, 0x8d00, 0x9800, PLAIN]],
  ['ArrowLeft', [0x4b00, 0x4b00, 0x7300, 0x9b00, PLAIN]],
  ['ArrowDown', [0x5000, 0x5000, 0x9100, 0xa000, PLAIN]],
  ['ArrowRight', [0x4d00, 0x4d00, 0x7400, 0x9d00, PLAIN]],
  // The keypad. Alt with a keypad digit composes a character code on a PC and buffers nothing by
  // itself.
  ['Numpad7', [0x4700, 0x4737, 0x7700, 0, KEYPAD]],
  ['Numpad8', [0x4800, 0x4838, 0x8d00, 0, KEYPAD]],
  ['Numpad9', [0x4900, 0x4939, 0x8400, 0, KEYPAD]],
  ['Numpad4', [0x4b00, 0x4b34, 0x7300, 0, KEYPAD]],
  ['Numpad5', [0x4c00, 0x4c35, 0x8f00, 0, KEYPAD]],
  ['Numpad6', [0x4d00, 0x4d36, 0x7400, 0, KEYPAD]],
  ['Numpad1', [0x4f00, 0x4f31, 0x7500, 0, KEYPAD]],
  ['Numpad2', [0x5000, 0x5032, 0x9100, 0, KEYPAD]],
  ['Numpad3', [0x5100, 0x5133, 0x7600, 0, KEYPAD]],
  ['Numpad0', [0x5200, 0x5230, 0x9200, 0, KEYPAD]],
  ['NumpadDecimal', [0x5300, 0x532e, 0x9300, 0, KEYPAD]],
  ['NumpadSubtract', [0x4a2d, 0x4a2d, 0x8e00, 0x4a00, PLAIN]],
  ['NumpadAdd', [0x4e2b, 0x4e2b, 0x9000, 0x4e00, PLAIN]],
  ['NumpadMultiply', [0x372a, 0x372a, 0x9600, 0x3700, PLAIN]],
  ['NumpadDivide', [0x352f, 0x352f, 0x9500, 0xa400, PLAIN]],
  ['NumpadEnter', [0x1c0d, 0x1c0d, 0x1c0a, 0xa600, PLAIN]],
]);

// The letters, by their scan codes in keyboard order.
for (const [row, first] of [['qwertyuiop', 0x10], ['asdfghjkl', 0x1e], ['zxcvbnm', 0x2c]]) {
  [...row].forEach((letter, i) => {
    const scan = first + i;
    const lower = letter.charCodeAt(0);
    KEYS.set(`Key${letter.toUpperCase()}`,
      [word(scan, lower), word(scan, lower - 0x20), word(scan, lower - 0x60), word(scan), TYPING | LETTER]);
  });
}
// F1..F10: scan codes 3Bh..44h; the Shift, Ctrl and Alt forms run in blocks of ten from 54h, 5Eh
// and 68h.
for (let i = 0; i < 10; ++i) {
  KEYS.set(`F${i + 1}`, [word(0x3b + i), word(0x54 + i), word(0x5e + i), word(0x68 + i), PLAIN]);
}

const printable = (c) => c >= 0x20 && c <= 0x7e;

// What a keydown means to the program: {keystroke: word}, {ctrlBreak: true}, or null for a key
// the keyboard BIOS buffers nothing for (Shift by itself, an unknown key). event needs code, key,
// shiftKey, ctrlKey and altKey.
export function translateKey(event) {
  const { code, key } = event;
  const ctrl = !!event.ctrlKey;
  const alt = !!event.altKey && key !== 'AltGraph';
  if (ctrl && !alt && (code === 'Pause' || code === 'ScrollLock' || key === 'Cancel')) {
    return { ctrlBreak: true };
  }
  const forms = KEYS.get(code);
  if (forms === undefined) return null;
  const [normal, shift, ctrlForm, altForm, kind] = forms;
  const typed = typeof key === 'string' && key.length === 1 ? key.charCodeAt(0) : 0;

  // The keyboard BIOS looks at Alt first, then Ctrl, then Shift.
  let result;
  if (alt) {
    result = altForm;
  } else if (ctrl) {
    result = ctrlForm;
    // Ctrl with a letter gives that letter's control code, wherever the layout puts it.
    const lower = typed | 0x20;
    if ((kind & LETTER) !== 0 && lower >= 0x61 && lower <= 0x7a) result = word(result >> 8, lower - 0x60);
  } else if ((kind & KEYPAD) !== 0) {
    // The key says whether Num Lock (and Shift) made it a digit or a cursor key.
    result = typed !== 0 ? shift : normal;
  } else {
    result = event.shiftKey ? shift : normal;
    // The character follows the user's layout (and Caps Lock); the scan code stays the key's own.
    if ((kind & TYPING) !== 0 && printable(typed)) result = word(result >> 8, typed);
  }
  return result === 0 ? null : { keystroke: result };
}
