// Soaks the game pages in headless Chromium, looking for a page that stops answering: one tab goes
// from page to page (a game's, or the list, by address, link, back, forward and reload), types keys
// into each game (its picture or its console), ends games with their own keys or Ctrl-C, enters names
// at blokaz3d's high-score prompt, while one or two other tabs play other games and are now and then
// frozen as a browser freezes a tab it hides. A watchdog asks every tab for a trivial value every
// second: one that takes over 2 s fails the soak, with what can be learnt of it (the page, its last
// keys, a screenshot, its console), as does a page that reports an error or stops on one.
//
// Usage: node tools/web_soak.mjs SECONDS [NAVIGATIONS]   (tools/web_soak.sh sets the environment)
//   Ends after SECONDS, or sooner after NAVIGATIONS navigations of the first tab.
//   WEB_SOAK_SEED=N replays one run's choices (the pages' own timing still differs).
//   WEB_SOAK_DUMP=FOLDER: where a failure leaves its screenshots and logs (default: a temporary folder).
//   WEB_SOAK_STOP_ERRORS=note: a page error while a game stops on Ctrl-C (a known fault of the
//     runtime's thread teardown, not a hang) is counted and shown, not a failure: the short form in
//     the tests looks for hangs.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {BLOKAZ3D_EMPTY_TABLE, GAMES as MANIFEST, SCRIPTS, openHarness, sleep} from '../web/tests/harness.mjs';

const ANSWER_LIMIT_MS = 2000;
const WATCH_EVERY_MS = 1000;
const LATE_ANSWER_MS = 30000; // How long a page that missed its answer is waited for still, to tell.
const START_LIMIT_MS = 20000; // From a navigation to the game's running (its status says so).
const END_LIMIT_MS = 15000;   // From a game's last key to its page saying it ended.
const KEPT_KEYS = 40;
const KEPT_CONSOLE = 200;
const GAMES = MANIFEST.map((game) => game.name);

const seconds = Number(process.argv[2]);
const navigationLimit = process.argv[3] === undefined ? Infinity : Number(process.argv[3]);
if (!(seconds > 0) || !(navigationLimit > 0)) {
  console.error('Usage: node tools/web_soak.mjs SECONDS [NAVIGATIONS]');
  process.exit(2);
}
const seed = Number(process.env.WEB_SOAK_SEED || Math.floor(Math.random() * 2 ** 31));

// A small generator of its own, so a seed replays the same choices.
let state = seed >>> 0 || 1;
function random() {
  state ^= state << 13;
  state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5;
  state >>>= 0;
  return state / 2 ** 32;
}
const chance = (p) => random() < p;
const between = (low, high) => low + Math.floor(random() * (high - low + 1));
const pick = (list) => list[Math.floor(random() * list.length)];
function weighted(table) {
  let left = random() * table.reduce((sum, [w]) => sum + w, 0);
  for (const [w, item] of table) {
    left -= w;
    if (left <= 0)
      return item;
  }
  return table.at(-1)[1];
}

// Keys by the names the browser gives them (one character, or a key's name), towards those each game
// uses (a game that reads lines gets lines: menu choices, columns, stray words, empty lines); the keys
// that end a game are sent on purpose, by endGame, not among these. And each game's own way out, as
// README.md gives it, the waits between its steps included. Both from its scripts.json.
const KEYS = Object.fromEntries(GAMES.map((game) => [game, SCRIPTS[game].soak_keys]));
const ENDINGS = Object.fromEntries(GAMES.map((game) => [game, SCRIPTS[game].soak_ending]));
for (const game of GAMES) {
  if (!KEYS[game]?.length || !ENDINGS[game]?.length) {
    console.error(`web_soak: ${game}: its scripts.json gives no page soak_keys or soak_ending`);
    process.exit(2);
  }
}
// blokaz3d started, ended at once (its score of 0 enters a table of empty entries), a name typed at
// its prompt (now and then with a stray control character), and q on its end screen.
const NAMES = ['Ann', 'Bo', 'Kees', 'Zoë', 'Ax\x01y'];
const BLOKAZ3D_NAMED = (name) => [' ', 'wait', 'q', 'wait', name, 'Enter', 'wait', 'q'];

const figures = {navigations: 0, keys: 0, names: 0, namesKept: 0, checks: 0, slowestMs: 0, slowestWhere: '', frozen: 0,
                 pages: Object.fromEntries(['index', ...GAMES].map((name) => [name, 0])),
                 ends: {keys: 0, ctrlC: 0, leftRunning: 0, alreadyEnded: 0}, how: {}, stopErrors: []};
const NOTE_STOP_ERRORS = process.env.WEB_SOAK_STOP_ERRORS === 'note';
const started = Date.now();
const timeLeft = () => started + seconds * 1000 - Date.now();

let failure = null;
class Failure extends Error {}
function fail(why) {
  failure ??= why;
  throw new Failure(why);
}

// One tab: its page, what it was last asked to do, and its console's last lines.
function watchTab(page, name) {
  const tab = {page, name, keys: [], console: [], game: null, frozen: false, stack: null};
  page.on('console', (message) => {
    tab.console.push(`${message.type()}: ${message.text()}`);
    tab.console.splice(0, tab.console.length - KEPT_CONSOLE);
  });
  // Noted here, and met by the next key or check of the soak (a throw here would end it unreported).
  page.on('pageerror', (error) => {
    tab.console.push(`page error: ${error.stack ?? error.message}`);
    if (NOTE_STOP_ERRORS && tab.stopping) {
      figures.stopErrors.push(`${name} on ${page.url()}: ${error.message}`);
      return;
    }
    failure ??= `${name}: the page reported an error on ${page.url()}: ${error.message}`;
  });
  page.on('error', (error) => (failure ??= `${name}: the page crashed on ${page.url()}: ${error.message}`));
  return tab;
}

function noteKey(tab, key) {
  tab.keys.push(`${((Date.now() - started) / 1000).toFixed(1)}s ${JSON.stringify(key)}`);
  tab.keys.splice(0, tab.keys.length - KEPT_KEYS);
  ++figures.keys;
}

// A key's name (as the browser names it), Ctrl-C, or text typed a character at a time: a line end as
// Enter, a control character as Ctrl and its letter.
const NAMED_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'Backspace']);

async function withControl(keyboard, letter) {
  await keyboard.down('Control');
  await keyboard.press(letter);
  await keyboard.up('Control');
}

async function press(tab, key) {
  if (failure)
    throw new Failure(failure);
  noteKey(tab, key);
  const keyboard = tab.page.keyboard;
  if (key === 'Ctrl-C')
    return withControl(keyboard, 'c');
  if (NAMED_KEYS.has(key))
    return keyboard.press(key);
  for (const c of key) {
    if (c === '\n')
      await keyboard.press('Enter');
    else if (c < ' ')
      await withControl(keyboard, String.fromCharCode(c.charCodeAt(0) + 96));
    else
      await keyboard.type(c);
  }
}

const status = (tab) => tab.page.evaluate(() => {
  const s = document.getElementById('status');
  return s ? {text: s.textContent, kind: s.className} : null;
});

// The game's page until its game runs, the list until it is there.
async function settle(tab) {
  const url = tab.page.url();
  const game = GAMES.find((name) => new URL(url).pathname.endsWith(`/${name}.html`)) ?? null;
  tab.game = game;
  if (game === null) {
    await tab.page.waitForSelector('#games a', {timeout: START_LIMIT_MS});
    return;
  }
  const end = Date.now() + START_LIMIT_MS;
  for (;;) {
    const s = await status(tab);
    if (s?.kind === 'failed')
      fail(`${tab.name}: ${game}'s page failed at its start: ${s.text}`);
    if (s?.text.includes(' is running') || s?.kind === 'ended')
      return;
    if (Date.now() > end)
      fail(`${tab.name}: ${game}'s page did not start its game within ${START_LIMIT_MS} ms: ${JSON.stringify(s)}`);
    await sleep(100);
  }
}

// The picture or the console gets the keys (the page reads both the same way).
async function focusSomewhere(tab) {
  const where = chance(0.7) ? '#picture' : '#console .xterm-helper-textarea';
  await tab.page.evaluate((selector) => {
    const target = document.querySelector(selector);
    if (target && !target.hidden)
      target.focus();
  }, where);
}

async function typeFor(tab, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end && timeLeft() > 0) {
    await press(tab, weighted(KEYS[tab.game]));
    await sleep(between(0, 60));
  }
}

async function runSteps(tab, steps) {
  for (const step of steps) {
    if (step === 'wait')
      await sleep(between(600, 1200));
    else
      await press(tab, step);
    await sleep(between(20, 80));
  }
}

async function waitForEnd(tab, how) {
  const end = Date.now() + END_LIMIT_MS;
  for (;;) {
    const s = await status(tab);
    if (s?.kind === 'failed')
      fail(`${tab.name}: ${tab.game} stopped on an error after ${how}: ${s.text}`);
    if (s?.kind === 'ended')
      return true;
    if (Date.now() > end)
      return false;
    await sleep(100);
  }
}

// Ctrl-C, which must end the game within the limit.
async function stop(tab) {
  tab.stopping = true;
  await press(tab, 'Ctrl-C');
  if (!await waitForEnd(tab, 'Ctrl-C'))
    fail(`${tab.name}: ${tab.game} did not end within ${END_LIMIT_MS} ms of Ctrl-C`);
  ++figures.ends.ctrlC;
}

// A visit of a game's page: keys, then maybe its end, by its own keys or Ctrl-C.
async function play(tab, {mayEnd}) {
  tab.stopping = false;
  await focusSomewhere(tab);
  const named = tab.game === 'blokaz3d' && chance(0.5);
  if (named) {
    const name = pick(NAMES);
    await runSteps(tab, BLOKAZ3D_NAMED(name));
    ++figures.names;
    // The letters before a control character, which the prompt may take or refuse.
    if (await waitForEnd(tab, 'a name entered') && await tableHolds(tab, name.split(/[\x00-\x1f]/)[0]))
      ++figures.namesKept;
  } else {
    await typeFor(tab, between(300, 3000));
  }
  if ((await status(tab))?.kind === 'ended') {
    ++figures.ends.alreadyEnded;
    return;
  }
  if (!mayEnd || chance(0.4)) {
    ++figures.ends.leftRunning;
    return;
  }
  if (chance(0.3)) {
    await stop(tab);
    return;
  }
  await runSteps(tab, ENDINGS[tab.game]);
  // Random keys may have left a game where its own keys do not end it at once (a discdrop match
  // waiting for a line, a hivegrid board still open): Ctrl-C then, as a player would.
  if (!await waitForEnd(tab, 'its own keys')) {
    await stop(tab);
    return;
  }
  ++figures.ends.keys;
}

// blokaz3d's folder in the browser's storage gets a table of empty entries, which any score enters:
// its next game asks for a name. The page is reloaded to read it.
async function emptyHighScores(tab, harness) {
  await tab.page.evaluate((bytes) => window.gamekitFolder.write('blokaz3d', [['highscore.dat', new Uint8Array(bytes)]]),
                          [...BLOKAZ3D_EMPTY_TABLE]);
  await navigate(tab, harness, 'reload');
}

// Whether blokaz3d's table in its page's folder holds the name (the game writes it once entered).
const tableHolds = (tab, name) => tab.page.evaluate((name) => {
  try {
    return new TextDecoder('latin1').decode(Module.FS.readFile('/play/blokaz3d/highscore.dat')).includes(name);
  } catch {
    return false;
  }
}, name);

async function navigate(tab, harness, how) {
  figures.how[how] = (figures.how[how] ?? 0) + 1;
  const page = tab.page;
  tab.keys.push(`${((Date.now() - started) / 1000).toFixed(1)}s navigation: ${how}`);
  const options = {waitUntil: 'load', timeout: START_LIMIT_MS};
  if (how === 'reload') {
    await page.reload(options);
  } else if (how === 'back' || how === 'forward') {
    // Where the history has no such entry the tab stays on its page.
    await (how === 'back' ? page.goBack(options) : page.goForward(options)).catch((error) => {
      if (!/History entry to navigate to not found/.test(error.message))
        throw error;
    });
    // Back from the tab's first page leaves the site.
    if (!page.url().startsWith(harness.url))
      await page.goto(harness.url + 'index.html', options);
  } else if (how === 'link') {
    const links = await page.$$('#games a');
    // The link's own click: the mouse reaches only the tab in front, and the others play meanwhile.
    await Promise.all([page.waitForNavigation(options), pick(links).evaluate((link) => link.click())]);
  } else {
    await page.goto(harness.url + how, options);
  }
  await settle(tab);
  ++figures.pages[tab.game ?? 'index'];
}

// The first tab: from page to page, playing each game a little.
async function wander(tab, harness) {
  let navigations = 0;
  await navigate(tab, harness, 'index.html');
  while (timeLeft() > 0 && navigations < navigationLimit) {
    let how;
    if (tab.game === null && chance(0.6))
      how = 'link';
    else if (chance(0.1))
      how = 'back';
    else if (chance(0.05))
      how = 'forward';
    else if (tab.game !== null && chance(0.1))
      how = 'reload';
    else
      how = chance(0.15) ? 'index.html' : `${pick(GAMES)}.html`;
    await navigate(tab, harness, how);
    ++navigations;
    figures.navigations = navigations;
    if (tab.game === 'blokaz3d' && chance(0.3)) {
      await emptyHighScores(tab, harness);
      ++navigations;
      figures.navigations = navigations;
    }
    if (tab.game === null) {
      await sleep(between(50, 400));
      continue;
    }
    await play(tab, {mayEnd: true});
  }
}

// Another tab: plays one game, now and then frozen for a while, and moves to another game now and
// then (or when its game has ended).
async function accompany(tab, harness, firstGame) {
  await navigate(tab, harness, `${firstGame}.html`);
  const client = await tab.page.createCDPSession();
  while (timeLeft() > 0 && !done) {
    if ((await status(tab))?.kind === 'ended' || chance(0.1))
      await navigate(tab, harness, `${pick(GAMES)}.html`);
    await play(tab, {mayEnd: false});
    if (chance(0.15)) {
      tab.frozen = true;
      ++figures.frozen;
      await client.send('Page.setWebLifecycleState', {state: 'frozen'});
      await sleep(between(500, 3000));
      await client.send('Page.setWebLifecycleState', {state: 'active'});
      tab.frozen = false;
    }
    await sleep(between(200, 1500));
  }
}

// The browser's renderer processes (below its zygote, found through /proc's stat files) and their
// busiest threads: a page's thread that spins shows as its process's first thread, high. For the
// report of a failure only.
function busiestThreads(browserPid) {
  if (!browserPid)
    return 'no browser process to look at';
  try {
    const parents = new Map();
    for (const name of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
      try {
        const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
        parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      } catch {
        // ended meanwhile
      }
    }
    const below = (pid) => {
      for (let p = parents.get(pid), n = 0; p !== undefined && n < 8; p = parents.get(p), ++n)
        if (p === browserPid)
          return true;
      return false;
    };
    const renderers = [...parents.keys()].filter((pid) => below(pid) && (() => {
      try {
        return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
      } catch {
        return false;
      }
    })());
    return renderers.map((pid) => `renderer ${pid}, its busiest threads (id, % of a processor over its life, name):\n` +
                                  execFileSync('ps', ['-L', '-o', 'tid=,pcpu=,comm=', '-p', String(pid)],
                                               {encoding: 'utf8', timeout: 5000})
                                      .split('\n').filter(Boolean).sort((a, b) => parseFloat(b.trim().split(/ +/)[1]) -
                                                                                  parseFloat(a.trim().split(/ +/)[1]))
                                      .slice(0, 4).join('\n')).join('\n') || 'no renderer process found';
  } catch (error) {
    return `the threads could not be listed: ${error.message}`;
  }
}

async function dump(tab, folder) {
  const base = path.join(folder, tab.name);
  // What the page itself says, when it still answers: its status and the game's standard error.
  const said = await Promise.race([
    tab.page.evaluate(() => [`status: ${document.getElementById('status')?.textContent ?? '(none)'}`,
                             `standard error: ${window.gamekitErrors ?? '(none)'}`]).catch((error) => [error.message]),
    sleep(3000).then(() => ['(the page said nothing within 3 s)']),
  ]);
  const lines = [`page: ${tab.page.url()} (${tab.game ?? 'the list'})`, ...said, 'last keys:', ...tab.keys,
                 'console:', ...tab.console, ...(tab.stack ? ['its thread, stopped by the debugger:', ...tab.stack] : [])];
  try {
    await Promise.race([tab.page.screenshot({path: `${base}.png`}), sleep(5000).then(() => {
      throw new Error('no screenshot within 5 s');
    })]);
    lines.push(`screenshot: ${base}.png`);
  } catch (error) {
    lines.push(`screenshot: none (${error.message})`);
  }
  fs.writeFileSync(`${base}.txt`, lines.join('\n') + '\n');
  return `${base}.txt:\n  ${lines.join('\n  ')}`;
}

// Where a silent page's thread is: the debugger interrupts even a loop that never returns to the
// page's events, and its stack names the functions (a build with their names says more).
async function stackOfSilentPage(client) {
  const paused = new Promise((resolve) => client.once('Debugger.paused', resolve));
  const within = (promise, ms) => Promise.race([promise, sleep(ms).then(() => null)]);
  try {
    // Not waited for: a busy page answers the pause alone, which interrupts it.
    client.send('Debugger.enable').catch(() => {});
    client.send('Debugger.pause').catch(() => {});
    const event = await within(paused, 10000);
    if (event === null)
      return ['the debugger did not stop the page within 10 s'];
    const frames = event.callFrames.map((f) => `  ${f.functionName || '(anonymous)'} ${f.url}:${f.location.lineNumber}`);
    await within(client.send('Debugger.resume'), 2000);
    return frames;
  } catch (error) {
    return [`the debugger failed: ${error.message}`];
  }
}

// Every tab answers a trivial question within ANSWER_LIMIT_MS; a frozen one is asked once it thaws.
// Asked through the protocol itself, which the page's thread answers whatever its document is doing
// (a navigation included), where a page's evaluate would wait for a new document.
async function watchdog(tabs) {
  const clients = await Promise.all(tabs.map((tab) => tab.page.createCDPSession()));
  while (!done && !failure) {
    for (const [i, tab] of tabs.entries()) {
      if (tab.frozen || done)
        continue;
      const asked = Date.now();
      const answer = clients[i].send('Runtime.evaluate', {expression: '1', returnByValue: true})
                         .then(() => true, () => true);
      const answered = await Promise.race([answer, sleep(ANSWER_LIMIT_MS).then(() => false)]);
      const took = Date.now() - asked;
      ++figures.checks;
      if (took > figures.slowestMs) {
        figures.slowestMs = took;
        figures.slowestWhere = `${tab.name} on ${tab.page.url()}`;
      }
      if (!answered && !tab.frozen) {
        const url = tab.page.url();
        // How long the page stays silent tells a stall from a hang.
        const late = await Promise.race([answer, sleep(LATE_ANSWER_MS).then(() => false)]);
        const silent = late ? `answered after ${Date.now() - asked} ms` : `still silent after ${LATE_ANSWER_MS} ms`;
        failure ??= `${tab.name} did not answer within ${ANSWER_LIMIT_MS} ms on ${url} (${silent})`;
        if (!late)
          tab.stack = await stackOfSilentPage(clients[i]);
        return;
      }
    }
    await sleep(WATCH_EVERY_MS);
  }
}

let done = false;
const harness = await openHarness({native: false});
const dumpFolder = process.env.WEB_SOAK_DUMP || fs.mkdtempSync(path.join(os.tmpdir(), 'gamekit-web-soak-'));
let tabs = [];
let status0 = 0;
try {
  const others = [...GAMES].sort(() => random() - 0.5).slice(0, between(1, 2));
  tabs = [];
  for (let i = 0; i <= others.length; ++i)
    tabs.push(watchTab(await harness.browser.newPage(), `tab ${i + 1}`));
  const watching = watchdog(tabs);
  const work = Promise.all([wander(tabs[0], harness),
                            ...others.map((game, i) => accompany(tabs[i + 1], harness, game))]);
  const stopped = await Promise.race([work.then(() => null, (error) => error), watching.then(() => 'watchdog')]);
  done = true;
  if (stopped instanceof Error && !(stopped instanceof Failure))
    failure ??= `the soak itself failed: ${stopped.stack}`;
  if (!failure)
    await Promise.allSettled([work, watching]);
} catch (error) {
  failure ??= `the soak itself failed: ${error.stack}`;
} finally {
  done = true;
  const elapsed = ((Date.now() - started) / 1000).toFixed(0);
  console.log(`web soak, seed ${seed}: ${figures.navigations} navigations of the first tab in ${elapsed} s, ` +
              `${tabs.length - 1} other tab(s), ${figures.keys} keys, ${figures.names} names typed at ` +
              `blokaz3d's prompt (${figures.namesKept} found in its table after), ${figures.frozen} freezes of ` +
              'another tab');
  console.log(`  pages: ${Object.entries(figures.pages).map(([k, v]) => `${k} ${v}`).join(', ')}`);
  console.log(`  navigations by: ${Object.entries(figures.how).map(([k, v]) => `${k} ${v}`).join(', ')}`);
  console.log(`  games ended by their keys ${figures.ends.keys}, by Ctrl-C ${figures.ends.ctrlC}, ended by ` +
              `the keys typed ${figures.ends.alreadyEnded}, left running ${figures.ends.leftRunning}`);
  console.log(`  watchdog: ${figures.checks} answers, the slowest ${figures.slowestMs} ms (${figures.slowestWhere})`);
  for (const error of figures.stopErrors)
    console.log(`  page error while a game stopped on Ctrl-C (noted, not a failure here): ${error}`);
  if (failure) {
    console.log(`FAILED: ${failure}`);
    console.log(busiestThreads(harness.browser.process()?.pid));
    for (const tab of tabs)
      console.log(await dump(tab, dumpFolder));
    console.log(`replay the choices with WEB_SOAK_SEED=${seed}`);
    status0 = 1;
  }
  await Promise.race([harness.close(), sleep(10000)]);
}
process.exit(status0);
