// Each game's first picture in its web page equals, pixel for pixel, the first picture of the native
// build of the same game: the page served as tools/web.sh serves it, in headless Chromium, beside the
// native program run headless with its snapshots on.
//
// Usage: node --test web/tests/first_picture.mjs   with, in the environment,
//   GAMEKIT_WEB_SITE     the built site (build/web)
//   GAMEKIT_NATIVE_DIR   a native build tree, whose GAME/GAME programs are compared with
//   GAMEKIT_WEB_NPM      the folder tools/web.sh installs web/package-lock.json into (build/web-npm)
//   GAMEKIT_WEB_GAMES    optional: the games to compare, separated by spaces (default: all that wait
//                        at a first picture of their own)
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {readPng} from './png.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const SITE = process.env.GAMEKIT_WEB_SITE;
const NATIVE = process.env.GAMEKIT_NATIVE_DIR;
const NPM = process.env.GAMEKIT_WEB_NPM || path.join(ROOT, 'build/web-npm');
const PICTURE_TIME_LIMIT_MS = 30000;

// The games whose first picture stays on the screen until a key: the data files each reads, as the
// launcher lays them out (paths from the repository, folders beside the game's own folder), and how
// long a picture must stay the same to be that one (longer than any pause of the game's intro:
// skyraid's holds one picture for 2.5 s before its last). armorclash opens its window on the battle
// under way, and discdrop on a match, after keys.
const GAMES = {
  blokaz3d: {stillMs: 600, data: {'blokaz3d/data/Blokaz3D.bmp': 'blokaz3d/Blokaz3D.bmp'}},
  skyraid: {stillMs: 3500, data: {'skyraid/data/Trompa.wav': 'skyraid/Trompa.wav',
                                  'skyraid/data/Thx.wav': 'skyraid/Thx.wav', 'skyraid/data/boom.wav': 'skyraid/boom.wav'}},
};
const chosen = (process.env.GAMEKIT_WEB_GAMES || Object.keys(GAMES).join(' ')).split(/\s+/).filter(Boolean);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function findOnPath(name) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

// The server of tools/web.sh serve, on a free port; resolves to its address.
function startServer(site, ...options) {
  const server = spawn('python3', [path.join(ROOT, 'web/serve.py'), site, ...options],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const line = text.split('\n')[0];
      if (text.includes('\n'))
        resolve({server, url: line.trim()});
    });
    server.on('exit', (code) => reject(new Error('web/serve.py ended with status ' + code)));
  });
}

function samePixels(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(a.rgb, b.rgb) === 0;
}

// Where two pictures of one size differ: the count and the first place.
function describeDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return `sizes differ: ${a.width} x ${a.height} against ${b.width} x ${b.height}`;
  let count = 0;
  let first = null;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      if (first === null)
        first = i / 3;
      ++count;
    }
  }
  if (count === 0)
    return 'no difference';
  const x = first % a.width;
  const y = Math.floor(first / a.width);
  const at = first * 3;
  return `${count} pixels differ, the first at (${x}, ${y}): ` +
         `${[...a.rgb.subarray(at, at + 3)]} against ${[...b.rgb.subarray(at, at + 3)]}`;
}

// Takes pictures until one stays the same for stillMs.
async function stillPicture(take, stillMs) {
  const end = Date.now() + PICTURE_TIME_LIMIT_MS;
  let last = await take();
  while (Date.now() < end) {
    await sleep(stillMs);
    const next = await take();
    if (last !== null && next !== null && samePixels(last, next))
      return next;
    last = next;
  }
  throw new Error(`the picture did not keep still for ${stillMs} ms within ${PICTURE_TIME_LIMIT_MS} ms`);
}

// The native program, headless, in a folder of its own laid out as the launcher does; its pictures
// come from its snapshots, one for each SIGUSR1.
async function nativePicture(game, scratch) {
  const run = path.join(scratch, 'native', game);
  const shots = path.join(scratch, 'native-shots', game);
  fs.mkdirSync(run, {recursive: true});
  fs.mkdirSync(shots, {recursive: true});
  for (const [from, to] of Object.entries(GAMES[game].data)) {
    fs.mkdirSync(path.dirname(path.join(scratch, 'native', to)), {recursive: true});
    fs.copyFileSync(path.join(ROOT, from), path.join(scratch, 'native', to));
  }
  const program = path.join(NATIVE, game, game);
  const child = spawn(program, [], {
    cwd: run,
    stdio: ['pipe', 'ignore', 'inherit'], // Input stays open and empty: the game waits at its picture.
    env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', GAMEKIT_SNAPSHOT_DIR: shots},
  });
  let taken = 0;
  try {
    await sleep(300); // Before its start body has run, SIGUSR1 would end it.
    return await stillPicture(async () => {
      const file = path.join(shots, `snapshot-${String(++taken).padStart(3, '0')}.png`);
      child.kill('SIGUSR1');
      for (let i = 0; i < 200 && !fs.existsSync(file); ++i)
        await sleep(10);
      return fs.existsSync(file) ? readPng(fs.readFileSync(file)) : null;
    }, GAMES[game].stillMs);
  } finally {
    child.kill('SIGTERM');
    await new Promise((done) => (child.exitCode !== null ? done() : child.on('exit', done)));
  }
}

async function pagePicture(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('picture');
    if (!window.gamekitFirstPictureMs || canvas.hidden)
      return null;
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Array((rgba.length / 4) * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4) {
      rgb[o++] = rgba[i];
      rgb[o++] = rgba[i + 1];
      rgb[o++] = rgba[i + 2];
    }
    return {width: canvas.width, height: canvas.height, rgb};
  }).then((p) => (p === null ? null : {width: p.width, height: p.height, rgb: Buffer.from(p.rgb)}));
}

let browser = null;
let served = null;
let servedWithoutIsolation = null;
let scratch = null;

before(async () => {
  assert.ok(SITE && fs.existsSync(path.join(SITE, 'index.html')), 'GAMEKIT_WEB_SITE must name a built site');
  assert.ok(NATIVE && fs.existsSync(NATIVE), 'GAMEKIT_NATIVE_DIR must name a native build tree');
  const chromium = findOnPath('chromium');
  assert.ok(chromium, 'no chromium on PATH (tools/web.sh deps --tests installs it)');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'gamekit-web-test-'));
  served = await startServer(SITE);
  servedWithoutIsolation = await startServer(SITE, '--no-isolation');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(scratch, 'profile')}`];
  // The sandbox needs user namespaces that root (CI) does not get.
  if (process.getuid?.() === 0)
    args.push('--no-sandbox');
  const puppeteer = createRequire(path.join(NPM, 'package.json'))('puppeteer-core');
  browser = await puppeteer.launch({executablePath: chromium, headless: true, args});
});

after(async () => {
  if (browser)
    await browser.close();
  for (const each of [served, servedWithoutIsolation])
    each?.server.kill('SIGTERM');
  if (scratch)
    fs.rmSync(scratch, {recursive: true, force: true});
});

for (const game of chosen) {
  test(`${game}: the page's first picture is the native build's, pixel for pixel`, async () => {
    assert.ok(GAMES[game], `${game} has no first picture of its own to compare`);
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    try {
      await page.goto(served.url + game + '.html');
      const [web, native] = await Promise.all([stillPicture(() => pagePicture(page), GAMES[game].stillMs),
                                         nativePicture(game, scratch)]);
      const shownAfter = await page.evaluate(() => window.gamekitFirstPictureMs);
      console.log(`${game}: first picture ${Math.round(shownAfter)} ms after the page began to load`);
      assert.deepEqual(problems, [], 'the page reported errors');
      assert.ok(samePixels(web, native), `${game}: ${describeDifference(web, native)}`);
    } finally {
      await page.close();
    }
  });
}

test('without cross-origin isolation a game page says in one sentence why it cannot run', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(servedWithoutIsolation.url + 'blokaz3d.html');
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
