// What the tests of the pages share: the site served as tools/web.sh serves it, headless Chromium, the
// native programs run headless beside the pages, and pictures from both to compare.
//
// The environment names the parts (tools/web.sh test sets them):
//   GAMEKIT_WEB_SITE     the built site (build/web)
//   GAMEKIT_NATIVE_DIR   a native build tree, whose GAME/GAME programs are compared with
//   GAMEKIT_WEB_NPM      the folder web/package-lock.json is installed into (build/web-npm)
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {readPng} from './png.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE = process.env.GAMEKIT_WEB_SITE;
export const NATIVE = process.env.GAMEKIT_NATIVE_DIR;
const NPM = process.env.GAMEKIT_WEB_NPM || path.join(ROOT, 'build/web-npm');
const PICTURE_TIME_LIMIT_MS = 60000;

// blokaz3d's highscore.dat with ten empty entries (and their check sum): any score enters it.
export const BLOKAZ3D_EMPTY_TABLE = Buffer.concat([Buffer.alloc(240), Buffer.from([0xdc, 0xfe, 0, 0])]);

// The games as games.cmake lists them, from a configured tree's games.json: the native build's, or else
// the one tools/web.sh builds the pages in.
export const GAMES = JSON.parse(fs.readFileSync(path.join(NATIVE || path.join(ROOT, 'build/web-cmake'), 'games.json'), 'utf8'));

// Each game's data files, as the launcher lays them out: paths from the repository, and where they go
// in the folder that holds the games' folders.
export const DATA = Object.fromEntries(GAMES.map((game) => [game.name, Object.fromEntries(
    game.data.map((file) => [file, `${game.data_folder}/${path.basename(file)}`]))]));

// Each game's own data for the pages' tests and probes: the "page" part of its scripts.json (its keys,
// sessions and waits; tools/game_scripts.py describes them). A game without one stops the script with a
// line naming the file.
export const SCRIPTS = Object.fromEntries(GAMES.map((game) => {
  const file = path.join(ROOT, game.name, 'tests', 'scripts.json');
  try {
    return [game.name, JSON.parse(fs.readFileSync(file, 'utf8')).page ?? {}];
  } catch (error) {
    throw new Error(`${game.name}: cannot read ${path.relative(ROOT, file)}: ${error.message}`);
  }
}));

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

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

// The server of tools/web.sh serve, on a free port: the site, or another folder.
export async function serveFolder(folder, ...options) {
  const server = spawn('python3', [path.join(ROOT, 'web/serve.py'), folder, ...options],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n'))
        resolve(text.split('\n')[0].trim());
    });
    server.on('exit', (code) => reject(new Error('web/serve.py ended with status ' + code)));
  });
  return {server, url};
}

const startServer = (...options) => serveFolder(SITE, ...options);

// A scratch folder, the servers (with and without the isolation headers) and a browser, for one file
// of tests; close() ends them all. native: false for pages alone, without a native build to compare.
export async function openHarness({native = true} = {}) {
  assert.ok(SITE && fs.existsSync(path.join(SITE, 'index.html')), 'GAMEKIT_WEB_SITE must name a built site');
  if (native)
    assert.ok(NATIVE && fs.existsSync(NATIVE), 'GAMEKIT_NATIVE_DIR must name a native build tree');
  const chromium = findOnPath('chromium');
  assert.ok(chromium, 'no chromium on PATH (tools/web.sh deps --tests installs it)');
  const harness = {scratch: fs.mkdtempSync(path.join(os.tmpdir(), 'gamekit-web-test-')), servers: []};
  harness.close = async () => {
    if (harness.browser)
      await harness.browser.close();
    for (const each of harness.servers)
      each.server.kill('SIGTERM');
    fs.rmSync(harness.scratch, {recursive: true, force: true});
  };
  try {
    harness.servers.push(await startServer(), await startServer('--no-isolation'));
    harness.url = harness.servers[0].url;
    harness.urlWithoutIsolation = harness.servers[1].url;
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  `--user-data-dir=${path.join(harness.scratch, 'profile')}`];
    // The sandbox needs user namespaces that root (CI) does not get.
    if (process.getuid?.() === 0)
      args.push('--no-sandbox');
    const puppeteer = createRequire(path.join(NPM, 'package.json'))('puppeteer-core');
    harness.browser = await puppeteer.launch({executablePath: chromium, headless: true, args});
  } catch (error) {
    await harness.close();
    throw error;
  }
  return harness;
}

export function samePixels(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(a.rgb, b.rgb) === 0;
}

// Where two pictures differ: the count and the first place.
export function describeDifference(a, b) {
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
  const at = first * 3;
  return `${count} pixels differ, the first at (${first % a.width}, ${Math.floor(first / a.width)}): ` +
         `${[...a.rgb.subarray(at, at + 3)]} against ${[...b.rgb.subarray(at, at + 3)]}`;
}

// Takes pictures (take() gives one, or null while there is none, and may say why in take.missing)
// until one stays the same for stillMs.
export async function stillPicture(take, stillMs) {
  const end = Date.now() + PICTURE_TIME_LIMIT_MS;
  let last = await take();
  let taken = 0;
  while (Date.now() < end) {
    await sleep(stillMs);
    const next = await take();
    if (next !== null)
      ++taken;
    if (last !== null && next !== null && samePixels(last, next))
      return next;
    last = next;
  }
  throw new Error(taken === 0 ? `no picture came within ${PICTURE_TIME_LIMIT_MS} ms` +
                                  (take.missing ? `: ${take.missing}` : '')
                              : `the picture did not keep still for ${stillMs} ms within ${PICTURE_TIME_LIMIT_MS} ms`);
}

// The canvas of a game's page, once it has shown a picture and while it is shown; evenHidden: also
// as a closed window left it (discdrop's hides between matches).
export async function pagePicture(page, {evenHidden = false} = {}) {
  const p = await page.evaluate((evenHidden) => {
    const canvas = document.getElementById('picture');
    if (!window.gamekitFirstPictureMs || (canvas.hidden && !evenHidden))
      return null;
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Array((rgba.length / 4) * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4) {
      rgb[o++] = rgba[i];
      rgb[o++] = rgba[i + 1];
      rgb[o++] = rgba[i + 2];
    }
    return {width: canvas.width, height: canvas.height, rgb};
  }, evenHidden);
  return p === null ? null : {width: p.width, height: p.height, rgb: Buffer.from(p.rgb)};
}

// A folder for a native game, laid out as the launcher does, with its data files and those given
// (by name), an empty folder for its snapshots, and its headless environment.
function nativeFolder(harness, game, files = {}) {
  const root = fs.mkdtempSync(path.join(harness.scratch, `native-${game}-`));
  const run = path.join(root, game);
  const shots = path.join(root, 'shots');
  fs.mkdirSync(run, {recursive: true});
  fs.mkdirSync(shots);
  for (const [from, to] of Object.entries(DATA[game])) {
    fs.mkdirSync(path.dirname(path.join(root, to)), {recursive: true});
    fs.copyFileSync(path.join(ROOT, from), path.join(root, to));
  }
  for (const [name, bytes] of Object.entries(files))
    fs.writeFileSync(path.join(run, name), bytes);
  const program = path.join(NATIVE, game, game);
  const env = {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', GAMEKIT_SNAPSHOT_DIR: shots,
               TERM: 'xterm', LANG: 'C.UTF-8'};
  delete env.LC_ALL;
  delete env.LC_CTYPE;
  delete env.GAMEKIT_REPLAY;
  return {run, shots, program, env};
}

// A native game played headless with keys piped into it, recorded into recording: its console text
// and its last picture (the snapshot at its end), once it has ended with status 0.
export async function recordNative(harness, game, keys, recording, timeLimitMs) {
  const {run, shots, program, env} = nativeFolder(harness, game);
  env.GAMEKIT_RECORD = recording;
  const child = spawn(program, [], {cwd: run, env, stdio: ['pipe', 'pipe', 'inherit']});
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk.toString('utf8')));
  const ended = new Promise((done) => child.on('exit', (code, signal) => done({code, signal})));
  child.stdin.end(keys);
  const timer = setTimeout(() => child.kill('SIGTERM'), timeLimitMs);
  const {code, signal} = await ended;
  clearTimeout(timer);
  assert.equal(signal, null, `${game} was ended by ${signal} (after ${timeLimitMs} ms at most)`);
  assert.equal(code, 0, `${game}'s recording run ended with status ${code}`);
  return {text: output, picture: readPng(fs.readFileSync(path.join(shots, 'snapshot-001.png')))};
}

// A native game, headless, in a folder of its own laid out as the launcher does, its snapshots on.
// terminal: on a pseudo-terminal of its own (through script), whose output is collected, as a
// player's terminal is; else with an empty standard input that stays open. files: more files for the
// game's folder, by name.
export async function startNative(harness, game, {terminal = false, files = {}} = {}) {
  const {run, shots, program, env} = nativeFolder(harness, game, files);
  const child = terminal
      ? spawn('script', ['-qfec', program, '/dev/null'], {cwd: run, env, stdio: ['pipe', 'pipe', 'inherit']})
      : spawn(program, [], {cwd: run, env, stdio: ['pipe', 'ignore', 'inherit']});
  const native = {child, output: '', folder: run};
  child.stdout?.on('data', (chunk) => (native.output += chunk.toString('utf8')));
  const ended = new Promise((done) => child.on('exit', done));
  native.ended = ended;
  // script runs the game below it (through a shell, which may or may not replace itself): signals for
  // the game go to the game. Found by its name and parents in /proc/*/stat, which every procfs has
  // (not every kernel lists a process's children). Null once it has ended.
  const gameName = path.basename(program).slice(0, 15);
  const gamePid = () => {
    if (child.exitCode !== null || child.signalCode !== null)
      return null;
    if (!terminal)
      return child.pid;
    const processes = new Map();
    for (const name of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(name))
        continue;
      let stat = '';
      try {
        stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      } catch {
        continue; // ended meanwhile
      }
      // The name is in parentheses and may hold anything; after it the state, then the parent.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.set(Number(name), {parent: Number(fields[1]), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))});
    }
    const below = (pid) => {
      for (let p = processes.get(pid)?.parent, n = 0; p !== undefined && n < 8; p = processes.get(p)?.parent, ++n) {
        if (p === child.pid)
          return true;
      }
      return false;
    };
    for (const [pid, {name}] of processes) {
      if (name === gameName && below(pid))
        return pid;
    }
    return null;
  };
  // The picture as it stands, through a snapshot (SIGUSR1); null when none came. A request while no
  // window is open writes nothing and uses no number, so the new file is looked for, not a number.
  // The newest of those not taken yet (one asked for earlier may have come late).
  const seen = new Set();
  const newSnapshot = () => {
    const fresh = fs.readdirSync(shots).filter((name) => /^snapshot-\d+\.png$/.test(name) && !seen.has(name)).sort();
    fresh.forEach((name) => seen.add(name));
    return fresh.at(-1);
  };
  native.picture = async () => {
    const pid = gamePid();
    if (pid === null) {
      native.picture.missing = `the game's process was not found (${game} below process ${child.pid})`;
      return null;
    }
    process.kill(pid, 'SIGUSR1');
    let name = newSnapshot();
    for (let i = 0; i < 200 && name === undefined; ++i) {
      await sleep(10);
      name = newSnapshot();
    }
    if (name === undefined) {
      native.picture.missing = `process ${pid} wrote no snapshot within 2 s of SIGUSR1`;
      return null;
    }
    return readPng(fs.readFileSync(path.join(shots, name)));
  };
  native.type = (bytes) => child.stdin.write(bytes);
  // Until the kit has started (its start body catches SIGUSR1, and puts a terminal into raw mode):
  // its first output, or a moment for a game that writes none at first.
  await sleep(300);
  for (let i = 0; terminal && i < 70 && native.output === ''; ++i)
    await sleep(10);
  // The game is ended; where it cannot be found, script is (which hangs up on it), and what does not
  // end within a few seconds is killed.
  native.stop = async () => {
    const end = (pid, signal) => {
      try {
        process.kill(pid, signal);
      } catch {
        // ended meanwhile
      }
    };
    if (child.exitCode !== null || child.signalCode !== null)
      return;
    end(gamePid() ?? child.pid, 'SIGTERM');
    const timer = setTimeout(() => end(child.pid, 'SIGKILL'), 5000);
    await ended;
    clearTimeout(timer);
  };
  return native;
}
