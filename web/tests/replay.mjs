// Each game plays through in its page: a session recorded by the native build replays in the page
// (GAME.html?replay=...) to the recording run's console text and last picture. Kept sessions (the
// native tests replay them too) for the games whose sessions wait long in real time; for the others
// keys piped into the native game, recorded now. And a recording chosen in the list of games, with
// the copy of the file its game found in its folder, replays in its game's page.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {BLOKAZ3D_EMPTY_TABLE, ROOT, SCRIPTS, SITE, describeDifference, openHarness, pagePicture, recordNative,
        samePixels, serveFolder} from './harness.mjs';
import {readPng} from './png.mjs';

// Each game's session, from its scripts.json: keys, or a kept recording.
const SESSIONS = Object.fromEntries(Object.entries(SCRIPTS).map(([game, page]) => [game, page.replay]));
const RECORD_TIME_LIMIT_MS = 60000;
// The five minutes of blokaz3d that the replay benchmark measures, recorded with an empty high-score
// table in the game's folder (bench/record_session.py).
const FIVE_MINUTES = 'bench/sessions/blokaz3d-five-minutes';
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
  assert.ok(SESSIONS[game], `${game}: its scripts.json gives no session for its page ("page": {"replay": ...})`);
  const {kept, keys} = SESSIONS[game];
  if (kept === undefined)
    return recordNative(harness, game, keys, recording, RECORD_TIME_LIMIT_MS);
  fs.copyFileSync(path.join(ROOT, kept + '.rec'), recording);
  return {text: fs.readFileSync(path.join(ROOT, kept + '.txt'), 'utf8'),
          picture: readPng(fs.readFileSync(path.join(ROOT, kept + '.png')))};
}

// Waits for the replay in page to end, and compares its console text and last picture with the
// recording run's.
async function expectReplayed(page, game, recorded, started) {
  await page.waitForFunction(() => ['ended', 'failed'].includes(document.getElementById('status').className),
                             {timeout: REPLAY_TIME_LIMIT_MS, polling: 100});
  console.log(`${game}: replayed in the page in ${Date.now() - started} ms`);
  const status = await page.$eval('#status', (e) => e.textContent);
  const text = await page.evaluate(() => window.gamekitConsole);
  assert.match(status, new RegExp(`^${game} has ended\\.`),
               `the replay's end; its errors:\n${await page.evaluate(() => window.gamekitErrors)}`);
  assert.equal(text, recorded.text, 'the console\'s text');
  const shown = await pagePicture(page, {evenHidden: true});
  assert.ok(shown, "the page showed no picture");
  assert.ok(samePixels(shown, recorded.picture), `the last picture: ${describeDifference(shown, recorded.picture)}`);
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
      await expectReplayed(page, game, recorded, started);
      assert.deepEqual(problems, [], 'the page reported errors');
    } finally {
      await page.close();
    }
  });
}

test('a recording chosen in the list of games, with its folder\'s file, replays in its page: blokaz3d\'s five minutes',
     async () => {
  const chosen = path.join(harness.scratch, 'chosen');
  fs.mkdirSync(chosen);
  fs.copyFileSync(path.join(ROOT, FIVE_MINUTES + '.rec'), path.join(chosen, 'five-minutes.rec'));
  fs.writeFileSync(path.join(chosen, 'highscore.dat'), BLOKAZ3D_EMPTY_TABLE);
  fs.writeFileSync(path.join(chosen, 'not-a-recording.rec'), 'hello');
  const recorded = {text: fs.readFileSync(path.join(ROOT, FIVE_MINUTES + '.txt'), 'utf8'),
                    picture: readPng(fs.readFileSync(path.join(ROOT, FIVE_MINUTES + '.png')))};
  const page = await harness.browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  try {
    await page.goto(url + 'index.html');
    const input = await page.$('#watch');
    await input.uploadFile(path.join(chosen, 'not-a-recording.rec'));
    await page.waitForFunction(() => document.getElementById('watch-status').textContent !== '', {timeout: 10000});
    assert.equal(await page.$eval('#watch-status', (e) => e.textContent),
                 'not-a-recording.rec cannot be watched here: it is not a recording of these games.');
    await page.click('#watch-fast');
    const started = Date.now();
    await Promise.all([page.waitForNavigation({timeout: 10000}),
                       input.uploadFile(path.join(chosen, 'five-minutes.rec'), path.join(chosen, 'highscore.dat'))]);
    assert.ok(page.url().endsWith('/blokaz3d.html?watch=five-minutes.rec'), page.url());
    await expectReplayed(page, 'blokaz3d', recorded, started);
    assert.deepEqual(problems, [], 'the page reported errors');
  } finally {
    await page.close();
  }
});

// A replay that cannot come out as recorded ends the page with the kit's line and status 1, as
// natively: a recording cut by a byte.
test('hivegrid: a recording cut short replays as far as it goes and says so', async () => {
  const kept = fs.readFileSync(path.join(ROOT, SESSIONS.hivegrid.kept + '.rec'));
  fs.writeFileSync(path.join(harness.site, 'sessions', 'cut.rec'), kept.subarray(0, kept.length - 1));
  const page = await harness.browser.newPage();
  try {
    await page.goto(`${url}hivegrid.html?replay=sessions/cut.rec`);
    await page.waitForFunction(() => ['ended', 'failed'].includes(document.getElementById('status').className),
                               {timeout: REPLAY_TIME_LIMIT_MS, polling: 100});
    assert.equal(await page.$eval('#status', (e) => e.textContent).then((t) => t.split('.')[0] + '.'),
                 'hivegrid has ended (exit status 1).');
    const errors = await page.evaluate(() => window.gamekitErrors);
    assert.match(errors, /^GAMEKIT_REPLAY: .*the recording stops .*replayed as far as it was recorded\n$/);
  } finally {
    await page.close();
  }
});
