// Keys of the browser as the keyboard BIOS hands them out: keystroke words, scan code << 8 | ASCII,
// for the US layout of the enhanced keyboard. KeyboardEvent.code names the physical key, which
// gives the scan code and the forms of the non-typing keys; KeyboardEvent.key gives the character a
// typing key makes in the user's layout. The table of keys is made at build time from the one the
// window and the terminal use.

import { KEYPAD, KEYS, LETTER, TYPING } from './keytable.js';

const word = (scan, ascii = 0) => ((scan << 8) | ascii) & 0xffff;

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
