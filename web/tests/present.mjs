// A game page's canvas shows exactly the rectangles the kit presents, in their colours: pictures
// drawn by bench/web_present.cpp on the web platform, in the games' own page, compared byte for byte
// with what the canvas must hold. Rectangles at odd places and of odd widths (narrower than the
// kit's vectors, or not a multiple of them), clipped by the picture's edges, empty, overlapping, of
// one size twice in a present and again in the next, several in one present.
//
// The environment names, besides what harness.mjs reads, GAMEKIT_WEB_PRESENT: the folder the program's
// page is built into (tools/web.sh test builds it).
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {openHarness, serveFolder} from './harness.mjs';

const FOLDER = process.env.GAMEKIT_WEB_PRESENT;
const TIME_LIMIT_MS = 60000;

// bench/web_present.cpp's pattern k, as 0xRRGGBB.
function patternPixel(x, y, k) {
  const r = (x * 37 + y * 11) & 0xFF;
  const g = (x * 5 + y * 29 + 71) & 0xFF;
  const b = (x * x + y * 3 + 13) & 0xFF;
  return ((r << 16 | g << 8 | b) ^ Math.imul(k, 0x3C5A96)) & 0xFFFFFF;
}

// Each present: the pattern the picture is filled with, then the rectangles (left, top, right,
// bottom) shown of it.
const CASES = [
  {
    name: 'a picture wider than a row of vectors, not a multiple of them',
    width: 61, height: 29,
    presents: [
      [0, [0, 0, 61, 29]],
      [1, [1, 2, 4, 7], [6, 0, 7, 1], [7, 9, 20, 15], [50, 20, 80, 40], [-5, -5, 3, 3], [10, 10, 10, 20],
       [30, 3, 35, 6], [40, 3, 45, 6], [33, 4, 42, 12], [0, 27, 61, 28]],
      [2, [30, 3, 35, 6], [2, 20, 9, 23], [58, 0, 61, 29], [13, 1, 14, 2]],
      // Nothing of this one is on the picture: the canvas keeps the others.
      [3, [70, 0, 80, 10], [0, 29, 61, 40]],
    ],
  },
  {
    name: 'a picture narrower than one vector',
    width: 3, height: 2,
    presents: [[4, [0, 0, 3, 2]], [5, [1, 1, 2, 2]]],
  },
];

// What the canvas must hold: each pixel from the last present whose rectangles hold it, as R, G, B, A.
function expected({width, height, presents}) {
  const bytes = Buffer.alloc(width * height * 4);
  for (const [k, ...rects] of presents) {
    for (const [left, top, right, bottom] of rects) {
      for (let y = Math.max(top, 0); y < Math.min(bottom, height); ++y) {
        for (let x = Math.max(left, 0); x < Math.min(right, width); ++x) {
          const v = patternPixel(x, y, k);
          bytes.set([v >>> 16, (v >>> 8) & 0xFF, v & 0xFF, 255], (y * width + x) * 4);
        }
      }
    }
  }
  return bytes;
}

function firstDifference(shown, wanted, width) {
  for (let i = 0; i < wanted.length; i += 4) {
    if (Buffer.compare(shown.subarray(i, i + 4), wanted.subarray(i, i + 4)) !== 0)
      return `at (${(i / 4) % width}, ${Math.floor(i / 4 / width)}): ${[...shown.subarray(i, i + 4)]} ` +
             `against ${[...wanted.subarray(i, i + 4)]}`;
  }
  return 'none';
}

let harness = null;
let url = null;
before(async () => {
  assert.ok(FOLDER && fs.existsSync(path.join(FOLDER, 'web_present.html')),
            'GAMEKIT_WEB_PRESENT must name the folder of the built web_present page');
  harness = await openHarness({native: false});
  const server = await serveFolder(FOLDER);
  harness.servers.push(server);
  url = server.url;
});
after(async () => {
  await harness?.close();
});

test('the canvas shows exactly the presented rectangles, in their colours', async (t) => {
  for (const c of CASES) {
    await t.test(c.name, async () => {
      const page = await harness.browser.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      try {
        const args = ['check', `${c.width}x${c.height}`,
                      ...c.presents.map(([k, ...rects]) => [k, ...rects.map((r) => r.join(','))].join(' '))];
        await page.goto(url + 'web_present.html?' + args.map((a) => 'arg=' + encodeURIComponent(a)).join('&'));
        await page.waitForFunction(() => window.webPresentDone || window.gamekitErrors,
                                   {timeout: TIME_LIMIT_MS, polling: 50});
        const errors = await page.evaluate(() => window.gamekitErrors);
        assert.equal(errors, '', 'the program wrote errors');
        const shown = Buffer.from(await page.evaluate(() => {
          const canvas = document.getElementById('picture');
          return [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data];
        }));
        const wanted = expected(c);
        assert.deepEqual(problems, [], 'the page reported errors');
        assert.equal(shown.length, wanted.length, 'the canvas has the picture\'s size');
        assert.ok(shown.equals(wanted), `the canvas differs from the presents, first ${firstDifference(shown, wanted, c.width)}`);
      } finally {
        await page.close();
      }
    });
  }
});
