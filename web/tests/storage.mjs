// A game's folder in the page is kept in the browser's storage: blokaz3d's high scores, entered in the
// page, are there again after a reload, the same bytes as the native game writes for the same keys.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {BLOKAZ3D_EMPTY_TABLE as EMPTY_TABLE, openHarness, sleep, startNative} from './harness.mjs';

const HIGH_SCORES = 'highscore.dat';
const KEY_GAP_MS = 150;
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

const readStored = (page) => page.evaluate((file) => {
  try {
    return Array.from(Module.FS.readFile('/play/blokaz3d/' + file));
  } catch {
    return null;
  }
}, HIGH_SCORES);

test('blokaz3d: a high score entered in the page is in its folder after a reload, as the native game writes it',
     async () => {
  const page = await harness.browser.newPage();
  try {
    await page.goto(harness.url + 'blokaz3d.html');
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: 15000});
    // The same starting table in the page's folder (kept in the browser's storage) and the native one.
    await page.evaluate((file, bytes) => new Promise((done) => {
      Module.FS.writeFile('/play/blokaz3d/' + file, new Uint8Array(bytes));
      Module.FS.syncfs(false, done);
    }), HIGH_SCORES, [...EMPTY_TABLE]);
    await page.reload();
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: 15000});
    assert.deepEqual(await readStored(page), [...EMPTY_TABLE], 'the table written before the reload');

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
      await page.waitForFunction(() => document.getElementById('status').className === 'ended', {timeout: 15000});
      await Promise.race([native.ended, sleep(15000)]);
      assert.equal(native.child.exitCode, 0, 'the native game ended by itself');
    } finally {
      await native.stop();
    }
    const written = fs.readFileSync(path.join(native.folder, HIGH_SCORES));
    assert.notDeepEqual([...written], [...EMPTY_TABLE], 'the native game entered the score');

    await page.reload();
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: 15000});
    assert.deepEqual(await readStored(page), [...written], 'the table after the reload');
  } finally {
    await page.close();
  }
});
