// Keys the page's thread hands over while a game ends are harmless: the game's thread runs the
// program's endings (the static destructors among them) before the page hears of the end, and until
// then the page goes on handing keys to the terminal's queue. A queue destroyed by the endings took
// them into freed memory: the page stopped on "memory access out of bounds", or its next allocation
// spun for ever on the wrecked heap.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';

import {openHarness} from './harness.mjs';

const START_LIMIT_MS = 20000;
const END_LIMIT_MS = 20000;
// Keys handed over once the page has heard of the end, each time a line for every game.
const HANDED_AFTER_END = 300;

// Each game with the keys that end it at once: blokaz3d leaves from its title; discdrop goes past its
// title page, leaves from the menu, and the keys that follow pass its last page.
const GAMES = {blokaz3d: 'q', discdrop: '\r4\r'};

let harness = null;
before(async () => {
  harness = await openHarness({native: false});
});
after(async () => {
  await harness?.close();
});

for (const [game, keys] of Object.entries(GAMES)) {
  test(`${game}: keys handed over by the page's thread while the game ends, and after, do no harm`, async () => {
    const page = await harness.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    try {
      await page.goto(harness.url + `${game}.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent.includes(' is running'),
                                 {timeout: START_LIMIT_MS});
      // One stretch of the page's thread, as its spinning waits do: keys handed over without a pause,
      // the calls of the game's threads run in between, until well after the end has reached the page.
      const result = await page.evaluate((keys, limitMs, handedAfterEnd) => {
        const buffer = Module._gamekit_web_input_buffer();
        const encoder = new TextEncoder();
        const hand = (text) => {
          const bytes = encoder.encode(text);
          Module.HEAPU8.set(bytes, buffer);
          Module._gamekit_web_type(buffer, bytes.length);
        };
        let exitCode = null;
        const onExit = Module.onExit;
        Module.onExit = (code) => {
          exitCode = code;
          onExit(code);
        };
        hand(keys);
        let afterEnd = 0;
        const end = performance.now() + limitMs;
        while (performance.now() < end && afterEnd < handedAfterEnd) {
          hand('1\r');
          Module._emscripten_main_thread_process_queued_calls();
          if (exitCode !== null)
            ++afterEnd;
        }
        return {exitCode, afterEnd};
      }, keys, END_LIMIT_MS, HANDED_AFTER_END);
      assert.equal(result.exitCode, 0, `${game} did not end with status 0 within ${END_LIMIT_MS} ms of its keys`);
      assert.equal(result.afterEnd, HANDED_AFTER_END, 'keys handed over after the end');
      await page.waitForFunction(() => document.getElementById('status').className === 'ended', {timeout: 5000});
      assert.match(await page.$eval('#status', (e) => e.textContent), new RegExp(`^${game} has ended\\.`));
      assert.deepEqual(problems, [], 'the page reported errors');
    } finally {
      await page.close();
    }
  });
}
