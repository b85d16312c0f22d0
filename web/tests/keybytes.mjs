// The keys typed into a game page's canvas, as the bytes a terminal sends (keyBytes of
// web/platform.js): each browser key gives exactly the bytes of the table, and, with the kit's decoder
// at hand (GAMEKIT_KEYDECODE_PROBE, the native build's gamekit_keydecode_probe, as ctest's Web.KeyBytes
// gives it), those bytes decode to the key the player pressed. Usage: node --test web/tests/keybytes.mjs
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import test from 'node:test';

const {keyBytes} = createRequire(import.meta.url)('../platform.js');

// The kit's key record, as gamekit/tests/keydecode_test.cpp writes it: PC scan code, character,
// modifiers (S shift, C ctrl, A alt; the enhanced-key flag is left out).
const SCAN = {Escape: 1, Backspace: 14, Tab: 15, Enter: 28, Space: 57, Home: 71, Up: 72, PageUp: 73, Left: 75,
              Right: 77, End: 79, Down: 80, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61,
              F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 87, F12: 88};
const STATE = {S: 0x10, C: 0x8, A: 0x2};
const ENHANCED_KEY = 0x100;
// A grey or function key: no character.
const key = (name, mods = '') => ({scan: SCAN[name], character: 0, mods});
// A key with a character, by its scan code.
const char = (character, scan, mods = '') =>
  ({scan, character: typeof character === 'string' ? character.charCodeAt(0) : character, mods});

// The browser's key with its modifiers (s shift, c ctrl, a alt, m meta), the bytes, the kit's keys.
const CASES = [
  // Arrows and the editing keys, plain and with each modifier.
  ['ArrowUp', '', '\x1b[A', [key('Up')]],
  ['ArrowDown', '', '\x1b[B', [key('Down')]],
  ['ArrowRight', '', '\x1b[C', [key('Right')]],
  ['ArrowLeft', '', '\x1b[D', [key('Left')]],
  ['ArrowUp', 's', '\x1b[1;2A', [key('Up', 'S')]],
  ['ArrowLeft', 'c', '\x1b[1;5D', [key('Left', 'C')]],
  ['ArrowRight', 'a', '\x1b[1;3C', [key('Right', 'A')]],
  ['ArrowDown', 'sac', '\x1b[1;8B', [key('Down', 'SAC')]],
  ['Home', '', '\x1b[H', [key('Home')]],
  ['End', '', '\x1b[F', [key('End')]],
  ['Home', 'c', '\x1b[1;5H', [key('Home', 'C')]],
  ['Insert', '', '\x1b[2~', [key('Insert')]],
  ['Delete', '', '\x1b[3~', [key('Delete')]],
  ['Delete', 's', '\x1b[3;2~', [key('Delete', 'S')]],
  ['PageUp', '', '\x1b[5~', [key('PageUp')]],
  ['PageUp', 'c', '\x1b[5;5~', [key('PageUp', 'C')]],
  ['PageDown', '', '\x1b[6~', [key('PageDown')]],
  // Function keys: F1 to F4 in SS3 form, the others numbered; F12 too (the page keeps a plain F12 in
  // the canvas for its snapshot before it asks for bytes).
  ['F1', '', '\x1bOP', [key('F1')]],
  ['F2', '', '\x1bOQ', [key('F2')]],
  ['F3', '', '\x1bOR', [key('F3')]],
  ['F4', '', '\x1bOS', [key('F4')]],
  ['F5', '', '\x1b[15~', [key('F5')]],
  ['F6', '', '\x1b[17~', [key('F6')]],
  ['F7', '', '\x1b[18~', [key('F7')]],
  ['F8', '', '\x1b[19~', [key('F8')]],
  ['F9', '', '\x1b[20~', [key('F9')]],
  ['F10', '', '\x1b[21~', [key('F10')]],
  ['F11', '', '\x1b[23~', [key('F11')]],
  ['F12', '', '\x1b[24~', [key('F12')]],
  ['F1', 's', '\x1b[1;2P', [key('F1', 'S')]],
  ['F4', 'c', '\x1b[1;5S', [key('F4', 'C')]],
  ['F9', 'a', '\x1b[20;3~', [key('F9', 'A')]],
  ['F12', 'sc', '\x1b[24;6~', [key('F12', 'SC')]],
  // Ctrl: letters to their control codes (Shift changes nothing, as at a terminal), the symbols and
  // digits that have one; the others send nothing.
  ['a', 'c', '\x01', [char(0x01, 30, 'C')]],
  ['A', 'sc', '\x01', [char(0x01, 30, 'C')]],
  ['c', 'c', '\x03', [char(0x03, 46, 'C')]],
  ['q', 'c', '\x11', [char(0x11, 16, 'C')]],
  ['z', 'c', '\x1a', [char(0x1A, 44, 'C')]],
  [' ', 'c', '\0', [{scan: SCAN.Space, character: 0, mods: 'C'}]],
  ['@', 'sc', '\0', [{scan: SCAN.Space, character: 0, mods: 'C'}]],
  ['2', 'c', '\0', [{scan: SCAN.Space, character: 0, mods: 'C'}]],
  ['\\', 'c', '\x1c', [char(0x1C, 43, 'C')]],
  ['_', 'sc', '\x1f', [char(0x1F, 12, 'SC')]],
  ['3', 'c', '\x1b', [char(27, SCAN.Escape)]],
  ['1', 'c', null],
  ['9', 'c', null],
  ['é', 'c', null],
  // Alt: Escape before what the key sends alone.
  ['x', 'a', '\x1bx', [char('x', 45, 'A')]],
  ['X', 'sa', '\x1bX', [char('X', 45, 'SA')]],
  ['a', 'ac', '\x1b\x01', [char(0x01, 30, 'AC')]],
  ['Enter', 'a', '\x1b\r', [char(13, SCAN.Enter, 'A')]],
  ['Escape', 'a', '\x1b\x1b', [char(27, SCAN.Escape), char(27, SCAN.Escape)]],
  // Plain keys.
  ['a', '', 'a', [char('a', 30)]],
  ['A', 's', 'A', [char('A', 30, 'S')]],
  ['z', '', 'z', [char('z', 44)]],
  ['1', '', '1', [char('1', 2)]],
  ['!', 's', '!', [char('!', 2, 'S')]],
  [' ', '', ' ', [char(' ', SCAN.Space)]],
  ['é', '', 'é', [char(0xE9, 0)]],
  ['Enter', '', '\r', [char(13, SCAN.Enter)]],
  ['Escape', '', '\x1b', [char(27, SCAN.Escape)]],
  ['Backspace', '', '\x7f', [char(8, SCAN.Backspace)]],
  ['Backspace', 'c', '\x08', [char(8, SCAN.Backspace)]],
  ['Tab', '', '\t', [char(9, SCAN.Tab)]],
  ['Tab', 's', '\x1b[Z', [char(9, SCAN.Tab, 'S')]],
  // What a terminal does not send: a modifier alone, a key of no character, Meta combinations.
  ['Shift', 's', null],
  ['Control', 'c', null],
  ['CapsLock', '', null],
  ['Unidentified', '', null],
  ['a', 'm', null],
];

function event(name, mods) {
  return {key: name, shiftKey: mods.includes('s'), altKey: mods.includes('a'), ctrlKey: mods.includes('c'),
          metaKey: mods.includes('m')};
}

const shown = (bytes) => JSON.stringify(bytes);
const label = ([name, mods]) => (mods ? mods + '+' : '') + name;

test('each key typed into the canvas gives the bytes a terminal sends for it', () => {
  const wrong = [];
  for (const c of CASES) {
    const [name, mods, bytes] = c;
    const got = keyBytes(event(name, mods));
    if (got !== bytes)
      wrong.push(`${label(c)}: ${shown(got)}, expected ${shown(bytes)}`);
  }
  assert.deepEqual(wrong, []);
});

test('the kit decodes those bytes to the key that was typed', (t) => {
  const probe = process.env.GAMEKIT_KEYDECODE_PROBE;
  if (!probe) {
    t.skip('GAMEKIT_KEYDECODE_PROBE names no decoder (ctest gives it)');
    return;
  }
  const sent = CASES.filter((c) => c[2] !== null);
  // As the page hands them over: UTF-8.
  const input = sent.map((c) => Buffer.from(c[2], 'utf8').toString('hex')).join('\n') + '\n';
  const run = spawnSync(probe, {input, encoding: 'utf8'});
  assert.equal(run.status, 0, `the decoder ended with ${run.status}: ${run.stderr}`);
  const lines = run.stdout.split('\n');
  const wrong = [];
  sent.forEach((c, i) => {
    const decoded = lines[i] === '' ? [] : lines[i].split(',').map((one) => {
      const [scan, character, state] = one.split(' ').map((n) => parseInt(n, 16));
      const mods = [...'SCA'].filter((m) => state & STATE[m]).join('');
      assert.equal(state & ~(STATE.S | STATE.C | STATE.A | ENHANCED_KEY), 0, `${label(c)}: state ${state}`);
      return {scan, character, mods};
    });
    const expected = c[3].map((k) => ({...k, mods: [...'SCA'].filter((m) => k.mods.includes(m)).join('')}));
    if (JSON.stringify(decoded) !== JSON.stringify(expected))
      wrong.push(`${label(c)} ${shown(c[2])}: ${JSON.stringify(decoded)}, expected ${JSON.stringify(expected)}`);
  });
  assert.deepEqual(wrong, []);
});
