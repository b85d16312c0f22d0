// A game's folder in the page is kept in the browser's storage, each game's on its own: blokaz3d's high
// scores, entered in the page, are there again after a reload, the same bytes as the native game writes
// for the same keys; two pages of blokaz3d entering scores at once keep both, and another game's page
// left open never puts an older table back. Each test has a browser context (and so a storage) of its own.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {BLOKAZ3D_EMPTY_TABLE as EMPTY_TABLE, openHarness, sleep, startNative} from './harness.mjs';

const HIGH_SCORES = 'highscore.dat';
const KEY_GAP_MS = 150;
const PAGE_TIME_LIMIT_MS = 15000;
const SAVE_EVERY_MS = 2000; // web/shell.js
// Space starts a game; each 0 sinks the block a layer: a new block starts 8 to 11 layers up, so twelve
// fix the first (10 points) and not the next, falls of its own included; q ends the game; the name
// goes in; q leaves.
const SESSION = [' ', 'wait', ...'0'.repeat(12), 'wait', 'q', 'wait', ...'Ann\r', 'wait', 'q'];

let harness = null;
before(async () => {
  harness = await openHarness();
});
after(async () => {
  await harness?.close();
});

async function openGame(context, game, query = '') {
  const page = await context.newPage();
  await page.goto(harness.url + game + '.html' + query);
  await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PAGE_TIME_LIMIT_MS});
  return page;
}

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PAGE_TIME_LIMIT_MS});
}

// The file in the page's folder for its game, or null.
const readLocal = (page, game, file = HIGH_SCORES) => page.evaluate((where) => {
  try {
    return Array.from(Module.FS.readFile(where));
  } catch {
    return null;
  }
}, `/play/${game}/${file}`);

// The game's record in the browser's storage, name to bytes; null when the game has none.
const readRecord = (page, game) => page.evaluate((game) => new Promise((done, failed) => {
  const opening = indexedDB.open('gamekit-folders');
  opening.onerror = () => failed(opening.error);
  opening.onsuccess = () => {
    const get = opening.result.transaction('folders', 'readonly').objectStore('folders').get(game);
    get.onerror = () => failed(get.error);
    get.onsuccess = () => {
      opening.result.close();
      const record = get.result;
      done(record === undefined ? null
                                : Object.fromEntries([...record.files].map(([name, bytes]) => [name, Array.from(bytes)])));
    };
  };
}), game);

const keep = (page, game, files) => page.evaluate((game, files) =>
  window.gamekitFolder.write(game, Object.entries(files).map(([name, bytes]) => [name, new Uint8Array(bytes)])),
game, Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, [...bytes]])));

// A table of blokaz3d's file: entries [name, score], best first, the rest of the ten empty.
function table(entries) {
  const b = Buffer.alloc(244);
  entries.forEach(([name, score], i) => {
    b.write(name, 24 * i, 'latin1');
    b.writeUInt32LE(score, 24 * i + 20);
  });
  let crc = 0xFEDC;
  for (let i = 0; i < 240; ++i) {
    crc += i * b[i];
    if (crc > 0xFFFF)
      crc -= 0x10000;
  }
  b.writeUInt32LE(crc, 240);
  return b;
}

// The entries of a table's bytes, [name, score], up to the first of only zeros (a game quit at once
// enters with a score of 0 under its name).
function entries(bytes) {
  const b = Buffer.from(bytes);
  const list = [];
  for (let i = 0; i < 10 && b.subarray(24 * i, 24 * i + 24).some((c) => c !== 0); ++i)
    list.push([b.toString('latin1', 24 * i, 24 * i + 20).replace(/\0.*$/s, ''), b.readUInt32LE(24 * i + 20)]);
  return list;
}

// Keys reach the page in front only.
async function type(page, keys) {
  await page.bringToFront();
  for (const key of keys) {
    if (key === '\r')
      await page.keyboard.press('Enter');
    else
      await page.keyboard.type(key);
  }
}

// Plays blokaz3d in pages opened with -v until their name entry: a game quit at once, score 0.
async function toNameEntry(...pages) {
  for (const page of pages)
    await type(page, ' ');
  await sleep(1500);
  for (const page of pages) {
    await type(page, 'q');
    await page.waitForFunction(() => window.gamekitConsole.includes('Launching Outro'),
                               {timeout: PAGE_TIME_LIMIT_MS, polling: 100});
  }
  await sleep(300);
}

async function leave(page) {
  await type(page, 'q');
  await page.waitForFunction(() => document.getElementById('status').className === 'ended',
                             {timeout: PAGE_TIME_LIMIT_MS, polling: 100});
}

test('blokaz3d: a high score entered in the page is in its folder after a reload, as the native game writes it',
     async () => {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await openGame(context, 'blokaz3d');
    // The same starting table in the page's folder (kept in the browser's storage) and the native one.
    await keep(page, 'blokaz3d', {[HIGH_SCORES]: EMPTY_TABLE});
    await reload(page);
    assert.deepEqual(await readLocal(page, 'blokaz3d'), [...EMPTY_TABLE], 'the table written before the reload');

    const native = await startNative(harness, 'blokaz3d', {terminal: true, files: {[HIGH_SCORES]: EMPTY_TABLE}});
    try {
      for (const key of SESSION) {
        if (key === 'wait') {
          await sleep(1500);
          continue;
        }
        await Promise.all([key === '\r' ? page.keyboard.press('Enter') : page.keyboard.type(key), native.type(key)]);
        await sleep(KEY_GAP_MS);
      }
      await page.waitForFunction(() => document.getElementById('status').className === 'ended',
                                 {timeout: PAGE_TIME_LIMIT_MS});
      await Promise.race([native.ended, sleep(15000)]);
      assert.equal(native.child.exitCode, 0, 'the native game ended by itself');
    } finally {
      await native.stop();
    }
    const written = fs.readFileSync(path.join(native.folder, HIGH_SCORES));
    assert.notDeepEqual([...written], [...EMPTY_TABLE], 'the native game entered the score');
    assert.deepEqual((await readRecord(page, 'blokaz3d'))[HIGH_SCORES], [...written], 'the table kept');

    await reload(page);
    assert.deepEqual(await readLocal(page, 'blokaz3d'), [...written], 'the table after the reload');
    assert.deepEqual(Object.keys(await readRecord(page, 'blokaz3d')), [HIGH_SCORES],
                     'only the high scores are kept: the data files come with the page');
  } finally {
    await context.close();
  }
});

test('blokaz3d: two pages entering a score at once both keep theirs, and each page then shows both',
     async () => {
  const context = await harness.browser.createBrowserContext();
  try {
    const first = await openGame(context, 'blokaz3d', '?arg=-v');
    await keep(first, 'blokaz3d', {[HIGH_SCORES]: table([['Oud', 20]])});
    await reload(first);
    const second = await openGame(context, 'blokaz3d', '?arg=-v');
    // Both games loaded the table before either saved.
    await toNameEntry(first, second);
    await type(first, 'Ann\r');
    await type(second, 'Bob\r');

    // Both save within a period of their own; the games stay at their score page meanwhile.
    let kept = [];
    for (let i = 0; i < 20 && kept.length < 3; ++i) {
      await sleep(SAVE_EVERY_MS / 4);
      kept = entries((await readRecord(first, 'blokaz3d'))[HIGH_SCORES]);
    }
    assert.equal(kept.length, 3, `three entries kept: ${JSON.stringify(kept)}`);
    assert.deepEqual(kept[0], ['Oud', 20]);
    assert.deepEqual(kept.slice(1).map(([name]) => name).sort(), ['Ann_', 'Bob_'], 'both scores of 0 kept');
    // The page that saved first has the other's entry brought into its folder at its next save, for
    // its next game to show.
    for (const page of [first, second]) {
      await page.waitForFunction((want) => {
        try {
          return Module.FS.readFile('/play/blokaz3d/highscore.dat').join() === want;
        } catch {
          return false;
        }
      }, {timeout: 3 * SAVE_EVERY_MS, polling: 100}, table(kept).join()); // Not drawn: a page behind draws nothing.
    }
    await leave(first);
    await leave(second);
    assert.deepEqual(entries((await readRecord(first, 'blokaz3d'))[HIGH_SCORES]), kept, 'the table after both left');
  } finally {
    await context.close();
  }
});

test('blokaz3d: a page of another game left open never puts an older table back', async () => {
  const context = await harness.browser.createBrowserContext();
  try {
    const hivegrid = await openGame(context, 'hivegrid');
    const page = await openGame(context, 'blokaz3d', '?arg=-v');
    await keep(page, 'blokaz3d', {[HIGH_SCORES]: EMPTY_TABLE});
    await reload(page);
    await toNameEntry(page);
    await type(page, 'Cy\r');
    await leave(page);
    const saved = (await readRecord(page, 'blokaz3d'))[HIGH_SCORES];
    assert.deepEqual(entries(saved), [['Cy_', 0]]);
    // hivegrid's page saves every 2 s: after two of them, blokaz3d's table is still the new one.
    await sleep(2 * SAVE_EVERY_MS + 500);
    assert.deepEqual((await readRecord(page, 'blokaz3d'))[HIGH_SCORES], saved, 'the table kept');
    assert.equal(await readRecord(hivegrid, 'hivegrid'), null, 'hivegrid changed no file, so it wrote nothing');
    await reload(page);
    assert.deepEqual(await readLocal(page, 'blokaz3d'), saved, 'the table after the reload');
  } finally {
    await context.close();
  }
});

// The page's merge of blokaz3d's table on its own: the table as stored (by another page), the tables
// the game may have started from, and the table the game wrote.
test('blokaz3d: the page merges a table as the game does', async () => {
  const defaults = [['Mara Keldervos', 5370], ['Mara Keldervos', 4240], ['Mara Keldervos', 4170],
                    ['Tobe Wardijk', 3740], ['Kubuskoning', 2220], ['Mara Keldervos', 2120],
                    ['Tobe Wardijk', 2030], ['Fien Oudekerk', 1730], ['Lot Hazelbeek', 1180], ['Bea Roskam', 1050]];
  // The defaults with entries put in at the given places, the last ones dropping out.
  const withDefaults = (...put) => {
    const list = [...defaults];
    for (const [place, entry] of put)
      list.splice(place, 0, entry);
    return list.slice(0, 10);
  };
  const pushedTwoOut = withDefaults([0, ['Ada', 6000]], [2, ['Bas', 5000]]);
  const cases = [
    {what: "the other page's entry beside this one's", stored: withDefaults([4, ['Other', 3000]]),
     bases: [null], local: withDefaults([8, ['Mine', 2000]]),
     expected: withDefaults([4, ['Other', 3000]], [8, ['Mine', 2000]])},
    {what: 'entries the other page pushed out stay out', stored: pushedTwoOut, bases: [null],
     local: withDefaults([9, ['Mine', 1100]]), expected: pushedTwoOut},
    {what: 'an equal score: the later save above', stored: withDefaults([3, ['Other', 3740]]), bases: [null],
     local: withDefaults([3, ['Mine', 3740]]), expected: withDefaults([3, ['Other', 3740]], [3, ['Mine', 3740]])},
    {what: 'two entries of this page keep their order', stored: withDefaults([4, ['Other', 3000]]), bases: [null],
     local: withDefaults([4, ['First', 2500]], [4, ['Second', 2500]]),
     expected: withDefaults([4, ['Other', 3000]], [5, ['Second', 2500]], [6, ['First', 2500]])},
    {what: 'nothing stored yet: the built-in table and this entry', stored: undefined, bases: [null],
     local: withDefaults([0, ['Mine', 9000]]), expected: withDefaults([0, ['Mine', 9000]])},
    {what: 'a damaged stored table reads as the built-in one', stored: Buffer.from('not a table'),
     bases: [table([['Start', 6000]])], local: table([['Mine', 7000], ['Start', 6000]]),
     expected: withDefaults([0, ['Mine', 7000]])},
    // The page brought another page's table in while the game was saving from the one before.
    {what: 'the game saved from the table before the one the page brought in',
     stored: withDefaults([0, ['Other', 6000]]), bases: [null, withDefaults([0, ['Other', 6000]])],
     local: withDefaults([7, ['Mine', 2000]]), expected: withDefaults([0, ['Other', 6000]], [8, ['Mine', 2000]])},
    {what: 'the game saved from the table the page brought in', stored: withDefaults([0, ['Other', 6000]]),
     bases: [null, withDefaults([0, ['Other', 6000]])], local: withDefaults([0, ['Other', 6000]], [8, ['Mine', 2000]]),
     expected: withDefaults([0, ['Other', 6000]], [8, ['Mine', 2000]])},
  ];
  const bytes = (t) => (t === undefined || t === null ? t : [...(Array.isArray(t) ? table(t) : t)]);
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(harness.url + 'blokaz3d.html');
    await page.waitForFunction(() => window.gamekitFolder);
    for (const c of cases) {
      const merged = await page.evaluate((stored, bases, local) => {
        const array = (b) => (b === undefined || b === null ? b : new Uint8Array(b));
        return Array.from(window.gamekitFolder.mergeHighScores(array(stored), bases.map(array), array(local)));
      }, bytes(c.stored) ?? null, c.bases.map(bytes), bytes(c.local));
      assert.equal(merged.length, 244, c.what);
      assert.deepEqual(entries(merged), c.expected, c.what);
      assert.deepEqual(merged, [...table(c.expected)], c.what + ': the checksum');
    }
  } finally {
    await context.close();
  }
});

// What the browser's storage may hold that this page did not write: the records of the pages before,
// which kept every game's folder file by file, and a record damaged or of another shape.
test('blokaz3d: high scores kept by the earlier pages are read; a damaged record starts an empty folder',
     async () => {
  const context = await harness.browser.createBrowserContext();
  try {
    const old = table([['Vroeger', 4321]]);
    const page = await context.newPage();
    await page.goto(harness.url + 'index.html');
    await page.evaluate((bytes) => new Promise((done, failed) => {
      const opening = indexedDB.open('/play', 21);
      opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA');
      opening.onerror = () => failed(opening.error);
      opening.onsuccess = () => {
        const writing = opening.result.transaction('FILE_DATA', 'readwrite');
        const store = writing.objectStore('FILE_DATA');
        const now = new Date();
        store.put({timestamp: now, mode: 0o40777}, '/play/blokaz3d');
        store.put({timestamp: now, mode: 0o100666, contents: new Uint8Array(bytes)}, '/play/blokaz3d/highscore.dat');
        store.put({timestamp: now, mode: 0o100666, contents: new Uint8Array([1, 2])}, '/play/blokazz/highscore.dat');
        writing.oncomplete = () => {
          opening.result.close();
          done();
        };
        writing.onerror = () => failed(writing.error);
      };
    }), [...old]);
    await page.goto(harness.url + 'blokaz3d.html');
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PAGE_TIME_LIMIT_MS});
    assert.deepEqual(await readLocal(page, 'blokaz3d'), [...old], 'the table the earlier pages kept');
    assert.equal(await readRecord(page, 'blokaz3d'), null, 'nothing is written before the game changes a file');

    const damaged = [['no folder at all', 'nonsense'], ['names out of the folder and bytes that are none', 'files']];
    for (const [what, record] of damaged) {
      await page.evaluate((record) => new Promise((done, failed) => {
        const opening = indexedDB.open('gamekit-folders');
        opening.onerror = () => failed(opening.error);
        opening.onsuccess = () => {
          const writing = opening.result.transaction('folders', 'readwrite');
          writing.objectStore('folders').put(record === 'nonsense' ? 'nonsense' : {
            files: new Map([['../../escaped', new Uint8Array([1])], ['/rooted', new Uint8Array([1])],
                            ['highscore.dat', 'not bytes']]),
          }, 'blokaz3d');
          writing.oncomplete = () => {
            opening.result.close();
            done();
          };
          writing.onerror = () => failed(writing.error);
        };
      }), record);
      await reload(page);
      assert.equal(await readLocal(page, 'blokaz3d'), null, what + ': no table');
      assert.deepEqual(await page.evaluate(() => ['/escaped', '/rooted', '/play/escaped'].filter(
          (where) => Module.FS.analyzePath(where).exists)), [], what + ': nothing written outside the folder');
      assert.match(await page.$eval('#status', (s) => s.textContent), /is running/, what + ': the game runs');
    }
  } finally {
    await context.close();
  }
});
