// Keys typed into a game's page play the same session as the same keys typed at the native game's
// terminal: the same console text after every step, the same picture where the window is open, and
// the same end. discdrop: its second build draws on the game's own thread, reads typed lines, and
// opens its window for a match and closes it after.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';

import {describeDifference, openHarness, pagePicture, samePixels, sleep, startNative, stillPicture}
    from './harness.mjs';

// How long the console must stay quiet after a step, and the picture still (longer than the pauses of
// the title shown before a match: one lasts a second).
const QUIET_MS = 500;
const STILL_MS = 1500;
const STEP_TIME_LIMIT_MS = 15000;

// Each step: what is typed (as a terminal sends it); picture: the window is open and its picture is
// compared after it; closes: the window closes after it. A whole match against the computer, which
// plays the same moves to the same keys: it wins on the twelfth move.
const DISCDROP_STEPS = [
  {keys: '\r'},                 // past the title page, to the menu
  {keys: '2\r'},                // a match against the computer
  {keys: '1\r'},                // on level 1
  {keys: '1\r', picture: true}, // the player first: the window opens on the board
  ...Array.from({length: 6}, () => ({keys: '4\r'})), // column 4, until it is full and refuses
  {keys: '3\r'},
  {keys: '3\r', picture: true}, // and the computer has won: the board at the end
  {keys: '\r', closes: true},   // the window closes, back to the menu
  {keys: '4\r'},                // leave: the thanks
  {keys: '\r'},                 // and the end
];

// Waits until text() has not grown for QUIET_MS.
async function quiet(text) {
  const end = Date.now() + STEP_TIME_LIMIT_MS;
  let last = await text();
  for (;;) {
    await sleep(QUIET_MS);
    const now = await text();
    if (now === last)
      return now;
    assert.ok(Date.now() < end, `the console kept changing for ${STEP_TIME_LIMIT_MS} ms`);
    last = now;
  }
}

async function typeIntoPage(page, keys) {
  for (const c of keys) {
    if (c === '\r')
      await page.keyboard.press('Enter');
    else
      await page.keyboard.type(c);
  }
}

let harness = null;
before(async () => {
  harness = await openHarness();
});
after(async () => {
  await harness?.close();
});

test('discdrop: a session typed into the page shows what the same keys show at a terminal', async () => {
  const page = await harness.browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  const native = await startNative(harness, 'discdrop', {terminal: true});
  // The terminal turns each line end into CR LF; the page's widget does that itself.
  const nativeText = () => native.output.replaceAll('\r\n', '\n');
  const pageText = () => page.evaluate(() => window.gamekitConsole);
  try {
    await page.goto(harness.url + 'discdrop.html');
    await page.waitForFunction(() => window.gamekitConsole.length > 0, {timeout: STEP_TIME_LIMIT_MS});
    for (const [n, step] of DISCDROP_STEPS.entries()) {
      const what = `after step ${n + 1} (${JSON.stringify(step.keys)})`;
      const [web, mine] = await Promise.all([quiet(pageText), quiet(nativeText)]);
      assert.equal(web, mine, `the console's text before step ${n + 1}`);
      await Promise.all([typeIntoPage(page, step.keys), native.type(step.keys)]);
      if (step.picture) {
        const [shown, drawn] = await Promise.all([stillPicture(() => pagePicture(page), STILL_MS),
                                                  stillPicture(native.picture, STILL_MS)]);
        assert.ok(samePixels(shown, drawn), `the picture ${what}: ${describeDifference(shown, drawn)}`);
      }
      if (step.closes)
        await page.waitForFunction(() => document.getElementById('picture').hidden, {timeout: STEP_TIME_LIMIT_MS});
    }
    await page.waitForFunction(() => document.getElementById('status').className === 'ended',
                               {timeout: STEP_TIME_LIMIT_MS});
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /^discdrop has ended\./);
    await Promise.race([native.ended, sleep(STEP_TIME_LIMIT_MS)]);
    assert.equal(native.child.exitCode, 0, 'the native game ended by itself');
    assert.equal(await pageText(), nativeText(), 'the console\'s text at the end');
    assert.deepEqual(problems, [], 'the page reported errors');
  } finally {
    await native.stop();
    await page.close();
  }
});
