// Each game's first picture in its web page equals, pixel for pixel, the first picture of the native
// build of the same game: the page served as tools/web.sh serves it, in headless Chromium, beside the
// native program run headless with its snapshots on. Also: a page served without cross-origin
// isolation says why it cannot run.
//
// Usage: node --test web/tests/   (tools/web.sh test sets the environment harness.mjs reads);
// GAMEKIT_WEB_GAMES may name the games to compare, separated by spaces.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';

import {SCRIPTS, describeDifference, openHarness, pagePicture, samePixels, startNative,
        stillPicture} from './harness.mjs';

// The games whose first picture stays on the screen until a key, and how long a picture must stay the
// same to be that one (its scripts.json's still_ms: longer than any pause of the game's intro). A game
// that opens its window on play under way, after keys, has none (its typed session compares that
// picture).
const STILL_MS = Object.fromEntries(Object.entries(SCRIPTS).filter(([, page]) => page.still_ms > 0)
                                          .map(([game, page]) => [game, page.still_ms]));
const chosen = (process.env.GAMEKIT_WEB_GAMES || Object.keys(STILL_MS).join(' ')).split(/\s+/).filter(Boolean);

let harness = null;
before(async () => {
  harness = await openHarness();
});
after(async () => {
  await harness?.close();
});

for (const game of chosen) {
  test(`${game}: the page's first picture is the native build's, pixel for pixel`, async () => {
    assert.ok(STILL_MS[game], `${game} has no first picture of its own to compare`);
    const page = await harness.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    const native = await startNative(harness, game);
    try {
      await page.goto(harness.url + game + '.html');
      const [web, mine] = await Promise.all([stillPicture(() => pagePicture(page), STILL_MS[game]),
                                             stillPicture(native.picture, STILL_MS[game])]);
      const shownAfter = await page.evaluate(() => window.gamekitFirstPictureMs);
      console.log(`${game}: first picture ${Math.round(shownAfter)} ms after the page began to load`);
      assert.deepEqual(problems, [], 'the page reported errors');
      assert.ok(samePixels(web, mine), `${game}: ${describeDifference(web, mine)}`);
    } finally {
      await native.stop();
      await page.close();
    }
  });
}

test('without cross-origin isolation a game page says in one sentence why it cannot run', async () => {
  const page = await harness.browser.newPage();
  try {
    await page.goto(harness.urlWithoutIsolation + 'blokaz3d.html');
    await page.waitForSelector('#unsupported', {timeout: 10000});
    const text = await page.$eval('#unsupported', (e) => e.textContent);
    assert.match(text, /^This game cannot run here: the page is not cross-origin isolated, .+\.$/);
    assert.doesNotMatch(text, /[.!?]\s+\S/, 'one sentence');
    assert.equal(await page.$eval('#picture', (e) => e.hidden), true, 'no picture is shown');
    assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game was not loaded');
  } finally {
    await page.close();
  }
});
