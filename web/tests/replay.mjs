// Each game plays through in its page: a session recorded by the native build replays in the page
// (GAME.html?replay=...) to the recording run's console text and last picture. Kept sessions (the
// native tests replay them too) for the games whose sessions wait long in real time; for the others
// keys piped into the native game, recorded now.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {ROOT, SITE, describeDifference, openHarness, recordNative, samePixels, serveFolder} from './harness.mjs';
import {readPng} from './png.mjs';

const SESSIONS = {
  // The intro, a few moves and turns, the game quit (its score below the table's), leaving the outro.
  blokaz3d: {keys: ' \x1b[D\x1b[D\x1b[A50\x1b[C40q\x1b'},
  // The title, the beginner level, a sweep of the field that gets stung, no more games.
  hivegrid: {kept: 'hivegrid/tests/sessions/beginner'},
  // The intro, a mission on easy, its end and leaving.
  skyraid: {kept: 'skyraid/tests/sessions/mission'},
  // The name, a drive with turns and shots, the end of the battle and of the final page.
  armorclash: {keys: 'Pim\r88 4 9 6 8 qq'},
  // The title, a whole match against the computer on level 1 (it wins on the twelfth move), the end
  // page and leaving.
  discdrop: {keys: '\r2\r1\r1\r4\r4\r4\r4\r4\r4\r3\r3\r\r4\r\r'},
};
const RECORD_TIME_LIMIT_MS = 60000;
const REPLAY_TIME_LIMIT_MS = 120000;

let harness = null;
let url = null;
before(async () => {
  harness = await openHarness();
  // The site with the recordings beside the pages, served as the site is.
  const site = path.join(harness.scratch, 'site');
  fs.cpSync(SITE, site, {recursive: true});
  fs.mkdirSync(path.join(site, 'sessions'));
  harness.site = site;
  const served = await serveFolder(site);
  harness.servers.push(served);
  url = served.url;
});
after(async () => {
  await harness?.close();
});

// The recording, its console text and its last picture, kept or made now.
async function session(game) {
  const recording = path.join(harness.site, 'sessions', game + '.rec');
  const {kept, keys} = SESSIONS[game];
  if (kept === undefined)
    return recordNative(harness, game, keys, recording, RECORD_TIME_LIMIT_MS);
  fs.copyFileSync(path.join(ROOT, kept + '.rec'), recording);
  return {text: fs.readFileSync(path.join(ROOT, kept + '.txt'), 'utf8'),
          picture: readPng(fs.readFileSync(path.join(ROOT, kept + '.png')))};
}

// The canvas as the game left it (shown or not: discdrop's window closes before its end).
async function lastPicture(page) {
  const p = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = [];
    for (let i = 0; i < rgba.length; i += 4)
      rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
    return {width: canvas.width, height: canvas.height, rgb};
  });
  return {width: p.width, height: p.height, rgb: Buffer.from(p.rgb)};
}

for (const game of Object.keys(SESSIONS)) {
  test(`${game}: a session recorded natively replays in the page to its console text and last picture`, async () => {
    const recorded = await session(game);
    const page = await harness.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    try {
      const started = Date.now();
      await page.goto(`${url}${game}.html?replay=sessions/${game}.rec`);
      await page.waitForFunction(() => ['ended', 'failed'].includes(document.getElementById('status').className),
                                 {timeout: REPLAY_TIME_LIMIT_MS, polling: 100});
      const took = Date.now() - started;
      const status = await page.$eval('#status', (e) => e.textContent);
      console.log(`${game}: replayed in the page in ${took} ms`);
      const text = await page.evaluate(() => window.gamekitConsole);
      assert.match(status, new RegExp(`^${game} has ended\\.`), `the replay's end; its errors:\n${await page.evaluate(() => window.gamekitErrors)}`);
      assert.equal(text, recorded.text, 'the console\'s text');
      const shown = await lastPicture(page);
      assert.ok(samePixels(shown, recorded.picture), `the last picture: ${describeDifference(shown, recorded.picture)}`);
      assert.deepEqual(problems, [], 'the page reported errors');
    } finally {
      await page.close();
    }
  });
}
