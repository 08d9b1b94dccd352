// Browser keys as keystroke words: the table of the window host, reached through
// KeyboardEvent.code and key.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pageModule } from './support.js';

const { translateKey } = await pageModule('keys.js');

const press = (code, key, modifiers = {}) => ({ code, key, shiftKey: false, ctrlKey: false, altKey: false, ...modifiers });

test('keys give the keyboard BIOS words', () => {
  const cases = [
    [press('KeyA', 'a'), 0x1e61],
    [press('KeyA', 'A', { shiftKey: true }), 0x1e41],
    [press('KeyA', 'A'), 0x1e41, 'Caps Lock: the key reports the capital'],
    [press('KeyQ', 'a'), 0x1061, 'a French layout: the character is the layout\'s, the scan code the key\'s'],
    [press('KeyC', 'c', { ctrlKey: true }), 0x2e03],
    [press('KeyX', 'x', { altKey: true }), 0x2d00],
    [press('Digit1', '1'), 0x0231],
    [press('Digit1', '!', { shiftKey: true }), 0x0221],
    [press('Digit0', '0'), 0x0b30],
    [press('Enter', 'Enter'), 0x1c0d],
    [press('NumpadEnter', 'Enter'), 0x1c0d],
    [press('Escape', 'Escape'), 0x011b],
    [press('Backspace', 'Backspace'), 0x0e08],
    [press('Tab', 'Tab'), 0x0f09],
    [press('Tab', 'Tab', { shiftKey: true }), 0x0f00],
    [press('Space', ' '), 0x3920],
    [press('ArrowUp', 'ArrowUp'), 0x4800],
    [press('ArrowDown', 'ArrowDown'), 0x5000],
    [press('ArrowLeft', 'ArrowLeft'), 0x4b00],
    [press('ArrowRight', 'ArrowRight'), 0x4d00],
    [press('F1', 'F1'), 0x3b00],
    [press('F10', 'F10'), 0x4400],
    [press('F1', 'F1', { shiftKey: true }), 0x5400],
    [press('F12', 'F12'), 0x8600],
    [press('Numpad8', '8'), 0x4838, 'Num Lock on: the digit'],
    [press('Numpad8', 'ArrowUp'), 0x4800, 'Num Lock off: the cursor key'],
    [press('Slash', '/'), 0x352f],
    [press('Minus', 'ß'), 0x0c2d, 'a character outside ASCII keeps the US form'],
  ];
  for (const [event, word, why = ''] of cases) {
    assert.deepEqual(translateKey(event), { keystroke: word }, `${event.code} ${event.key} ${why}`);
  }
});

test('Ctrl+Pause is Ctrl-Break; keys that buffer nothing give nothing', () => {
  assert.deepEqual(translateKey(press('Pause', 'Pause', { ctrlKey: true })), { ctrlBreak: true });
  assert.deepEqual(translateKey(press('Pause', 'Cancel', { ctrlKey: true })), { ctrlBreak: true });
  for (const event of [
    press('ShiftLeft', 'Shift', { shiftKey: true }),
    press('ControlLeft', 'Control', { ctrlKey: true }),
    press('Pause', 'Pause'),
    press('Digit1', '1', { ctrlKey: true }),
    press('MetaLeft', 'Meta'),
    press('Unidentified', 'Unidentified'),
  ]) {
    assert.equal(translateKey(event), null, `${event.code} ${event.key}`);
  }
});
