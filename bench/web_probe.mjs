// The games in their web pages, in headless Chromium, served by web/serve.py with the isolation
// headers: each game's download as served, the bytes a cold load of its page transfers (compressed,
// and without compression for reference), the processor an idle page costs, the time from the start
// of a page's load to its first picture, the heaviest frames and the drawing call timed in pages
// (bench/web_frames.cpp), which bench/bench_table.py compares with the native figures of the same
// run, and a whole picture's present in a game's page beside the page's earlier way
// (bench/web_present.cpp). Writes one JSON object to standard output.
//
// Usage: node bench/web_probe.mjs FRAMES_FOLDER [LOADS]   (tools/bench.sh; the environment names the
//        site as for web/tests/harness.mjs)
//        node bench/web_probe.mjs --screenshot FILE [GAME]   a picture of GAME's page (docs/web.png)
import fs from 'node:fs';
import path from 'node:path';

import {GAMES as MANIFEST, SCRIPTS, openHarness, serveFolder, sleep} from '../web/tests/harness.mjs';

const GAMES = MANIFEST.map((game) => game.name);
// The files every game page loads besides its own.
const SHARED_SCRIPTS = ['platform.js', 'shell.js', 'watchstore.js', 'xterm/xterm.js'];
const SHARED_OTHERS = ['style.css', 'xterm/xterm.css'];
const PICTURE_TIME_LIMIT_MS = 30000;
const FRAMES_TIME_LIMIT_MS = 600000;
const FRAME_LOADS = 3;
const IDLE_SECONDS = 10;
const IDLE_ROUNDS = 3;
// From each game's scripts.json: the files counted apart from its page's transfer (a game's sound, when
// its data file holds only its wave files); the answer typed when it first asks (a name asked before its
// window opens); and whether its page shows text long before any picture (a window opened only for a
// match), so that its first text is timed instead.
const SOUND_FILES = Object.fromEntries(GAMES.map((game) => [game, SCRIPTS[game].sound_files ?? []]));
const ANSWERS = Object.fromEntries(GAMES.map((game) => [game, SCRIPTS[game].answer ?? null]));
const TEXT_FIRST = GAMES.filter((game) => SCRIPTS[game].first_text);

function log(text) {
  process.stderr.write(`web_probe: ${text}\n`);
}

// The bytes of one file as the server sends it; 0 when it has none (a game without data files).
async function served(url) {
  const response = await fetch(url);
  if (response.status === 404)
    return 0;
  if (!response.ok)
    throw new Error(`${url}: status ${response.status}`);
  return (await response.arrayBuffer()).byteLength;
}

async function downloads(harness) {
  const result = {};
  let shared = 0, sharedScripts = 0;
  for (const file of SHARED_SCRIPTS)
    sharedScripts += await served(harness.url + file);
  for (const file of SHARED_OTHERS)
    shared += await served(harness.url + file);
  for (const game of GAMES) {
    const bytes = {
      wasm: await served(`${harness.url}${game}.wasm`),
      js: await served(`${harness.url}${game}.js`),
      worker: await served(`${harness.url}${game}.worker.js`),
      data: await served(`${harness.url}${game}.data`),
      page: await served(`${harness.url}${game}.html`),
      shared_scripts: sharedScripts,
      shared_others: shared,
    };
    // The judged figure: the code a game's page runs, its own and the pages' shared scripts.
    bytes.code = bytes.wasm + bytes.js + bytes.worker + sharedScripts;
    bytes.total = bytes.code + bytes.data + bytes.page + shared;
    result[game] = bytes;
    log(`${game}: ${bytes.code} bytes of code, ${bytes.total} in all`);
  }
  return result;
}

// Every request of a page and of its workers, as the browser reports it (DevTools protocol): the
// listener has their names and the bytes that came over the network for each, headers included.
async function watchNetwork(page, onFinished) {
  const watch = async (session) => {
    const names = new Map();
    session.on('Network.responseReceived', (e) => names.set(e.requestId, new URL(e.response.url).pathname));
    session.on('Network.loadingFinished', (e) => onFinished(names.get(e.requestId), e.encodedDataLength));
    // The game's threads are workers, each a target of its own that fetches its scripts; each is held
    // at its start until it is watched too.
    session.on('sessionattached', (child) => {
      watch(child).catch(() => {});
    });
    await Promise.all([session.send('Network.enable'),
                       session.send('Target.setAutoAttach',
                                    {autoAttach: true, waitForDebuggerOnStart: true, flatten: true})]);
    await session.send('Runtime.runIfWaitingForDebugger').catch(() => {});
  };
  const session = await page.createCDPSession();
  await watch(session);
  return session;
}

// The bytes one cold load of a game's page transfers (a browser context of its own: nothing cached),
// by file, until its first picture (or its first console text: TEXT_FIRST) and a second after. identity: the
// browser asks for no compression, as the pages were served before the compressed copies.
async function transferred(harness, game, identity) {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const files = {};
    await watchNetwork(page, (name, bytes) => {
      if (name !== undefined)
        files[name.slice(1)] = (files[name.slice(1)] || 0) + bytes;
    });
    if (identity)
      await page.setExtraHTTPHeaders({'Accept-Encoding': 'identity'});
    const textFirst = TEXT_FIRST.includes(game);
    await page.goto(harness.url + game + '.html');
    if (textFirst || ANSWERS[game])
      await page.waitForFunction(() => window.gamekitConsole && window.gamekitConsole.length > 0,
                                 {timeout: PICTURE_TIME_LIMIT_MS, polling: 50});
    if (ANSWERS[game]) {
      await page.keyboard.type(ANSWERS[game]);
      await page.keyboard.press('Enter');
    }
    if (!textFirst)
      await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PICTURE_TIME_LIMIT_MS, polling: 50});
    await sleep(1000);
    const sound = SOUND_FILES[game];
    let page_bytes = 0, sound_bytes = 0;
    for (const [name, bytes] of Object.entries(files)) {
      if (sound.includes(name))
        sound_bytes += bytes;
      else
        page_bytes += bytes;
    }
    return {page: page_bytes, sound: sound_bytes, files};
  } finally {
    await context.close();
  }
}

async function transfers(harness) {
  const result = {};
  for (const game of GAMES) {
    const compressed = await transferred(harness, game, false);
    const plain = await transferred(harness, game, true);
    result[game] = {page: compressed.page, sound: compressed.sound, plain_page: plain.page, plain_sound: plain.sound,
                    files: compressed.files};
    log(`${game}: a cold load transfers ${compressed.page} bytes (${compressed.sound} of sound apart); ` +
        `${plain.page} (${plain.sound}) uncompressed`);
  }
  return result;
}

// The renderer processes of the browser: their ids, and the processor time of each, in seconds, as the
// browser counts it (in hundredths).
async function renderers(browserSession) {
  const {processInfo} = await browserSession.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, p.cpuTime]));
}

// The processor time of the renderers started since those of before (a page's own), in seconds: the
// browser's other pages, and the ones still ending from before, are left out.
async function rendererSeconds(browserSession, before) {
  let sum = 0;
  for (const [id, seconds] of await renderers(browserSession)) {
    if (!before.has(id))
      sum += seconds;
  }
  return sum;
}

// The processor a page of blokaz3d costs over IDLE_SECONDS, its title shown and the console or the
// canvas focused: the seconds of its renderers (the page's thread, the game's threads, painting) and of
// the page's thread alone (its tasks' time), in two windows: right after the focus (the console's
// cursor blinking), and idle, once the page's blink has stopped (BLINK_FOR_MS in web/shell.js).
// widgetBlink: with the widget's own cursor blink instead, which never stops.
const BLINK_FOR_SECONDS = 10;
async function idleCost(harness, browserSession, focus, widgetBlink) {
  const before = await renderers(browserSession);
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(harness.url + 'blokaz3d.html' + (widgetBlink ? '?widgetblink' : ''));
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PICTURE_TIME_LIMIT_MS, polling: 50});
    await sleep(2000); // The title's picture and the first save settle.
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const now = async () => ({
      renderer: await rendererSeconds(browserSession, before),
      tasks: (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value,
    });
    const window = async () => {
      const start = await now();
      await sleep(IDLE_SECONDS * 1000);
      const end = await now();
      return {renderer: end.renderer - start.renderer, tasks: end.tasks - start.tasks};
    };
    await page.focus(focus === 'console' ? '#console textarea' : '#picture');
    const blinking = await window();
    await sleep(Math.max(0, BLINK_FOR_SECONDS - IDLE_SECONDS + 1) * 1000);
    const idle = await window();
    if (problems.length > 0)
      throw new Error(`blokaz3d: the page reported errors: ${problems.join('; ')}`);
    const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.className);
    if (!String(focused).includes(focus === 'console' ? 'xterm-helper-textarea' : 'picture'))
      throw new Error(`blokaz3d: the ${focus} lost the focus to ${focused}`);
    return {blinking, idle};
  } finally {
    await context.close();
  }
}

// The cases in turn, round after round, so that each sees the machine's load as the others do.
async function idle(harness) {
  const browserSession = await harness.browser.target().createCDPSession();
  const cases = {console: ['console', false], console_widget_blink: ['console', true], canvas: ['canvas', false]};
  const result = {};
  for (let round = 0; round < IDLE_ROUNDS; ++round) {
    for (const [name, [focus, widgetBlink]] of Object.entries(cases)) {
      const cost = await idleCost(harness, browserSession, focus, widgetBlink);
      for (const [part, figures] of Object.entries(cost)) {
        const entry = result[`${name}_${part}`] = result[`${name}_${part}`] || {renderer: [], tasks: []};
        entry.renderer.push(figures.renderer);
        entry.tasks.push(figures.tasks);
        log(`blokaz3d's page, ${name} focused, ${part}: ${figures.renderer.toFixed(3)} s of renderer, ` +
            `${figures.tasks.toFixed(3)} s of page tasks in ${IDLE_SECONDS} s`);
      }
    }
  }
  return result;
}

// One load of a game's page in a browser context of its own (nothing cached, nothing stored): the
// milliseconds from the start of the load to the first picture. answer: typed into the console as soon
// as the game has written its first text (a game may ask a name before its window opens).
async function firstPicture(harness, game, answer) {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(harness.url + game + '.html');
    if (answer) {
      await page.waitForFunction(() => window.gamekitConsole && window.gamekitConsole.length > 0,
                                 {timeout: PICTURE_TIME_LIMIT_MS, polling: 'mutation'});
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PICTURE_TIME_LIMIT_MS, polling: 10});
    const ms = await page.evaluate(() => window.gamekitFirstPictureMs);
    if (problems.length > 0)
      throw new Error(`${game}: the page reported errors: ${problems.join('; ')}`);
    return ms;
  } finally {
    await context.close();
  }
}

// The milliseconds from the start of the load to the game's first console text (for a game whose
// window opens only for a match, after its title page, a menu answer and its own title).
async function firstText(harness, game) {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(harness.url + game + '.html');
    await page.waitForFunction(() => window.gamekitConsole && window.gamekitConsole.length > 0,
                               {timeout: PICTURE_TIME_LIMIT_MS, polling: 10});
    return await page.evaluate(() => performance.now());
  } finally {
    await context.close();
  }
}

// One of the frame programs in its page, to its end: its figures, by the native benchmark's name.
async function frames(harness, url, program) {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    let line = null;
    const problems = [];
    page.on('console', (message) => {
      const text = message.text();
      if (text.startsWith('WEB_FRAMES '))
        line = text.slice('WEB_FRAMES '.length);
      else if (text.startsWith('web_frames: '))
        log(`${program}: ${text.slice('web_frames: '.length)}`);
    });
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${url}index.html?run=${program}`);
    await page.waitForFunction(() => window.webFramesEnded, {timeout: FRAMES_TIME_LIMIT_MS, polling: 100});
    const ended = await page.evaluate(() => window.webFramesEnded);
    if (ended.code !== 0 || line === null)
      throw new Error(`${program} ended with ${JSON.stringify(ended)} ${problems.join('; ')}`);
    return JSON.parse(line);
  } finally {
    await context.close();
  }
}

// A whole 1024 x 760 picture presented in the games' own page (bench/web_present.cpp), again and again,
// beside the page's earlier way in turn: each present's milliseconds, from the kit's side and in the
// page's thread.
async function presents(harness, url) {
  const context = await harness.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${url}web_present.html?arg=bench`);
    await page.waitForFunction(() => window.webPresent || window.gamekitErrors,
                               {timeout: FRAMES_TIME_LIMIT_MS, polling: 100});
    const {figures, errors} = await page.evaluate(() => ({figures: window.webPresent, errors: window.gamekitErrors}));
    if (!figures || problems.length > 0)
      throw new Error(`web_present: ${errors} ${problems.join('; ')}`);
    return figures;
  } finally {
    await context.close();
  }
}

async function probe(framesFolder, loads) {
  const harness = await openHarness();
  try {
    const framesServer = await serveFolder(framesFolder);
    harness.servers.push(framesServer);
    const result = {download: await downloads(harness), transferred: await transfers(harness),
                    idle: await idle(harness), first_picture: {}, first_text: {}, frames: {}};
    for (const game of GAMES.filter((game) => !TEXT_FIRST.includes(game))) {
      const times = [];
      for (let i = 0; i < loads; ++i)
        times.push(await firstPicture(harness, game, ANSWERS[game]));
      result.first_picture[game] = times;
      log(`${game}: first picture after ${times.map((t) => Math.round(t)).join(', ')} ms`);
    }
    for (const game of TEXT_FIRST) {
      const texts = [];
      for (let i = 0; i < loads; ++i)
        texts.push(await firstText(harness, game));
      result.first_text[game] = texts;
      log(`${game}: first console text after ${texts.map((t) => Math.round(t)).join(', ')} ms`);
    }
    // Each frame program in FRAME_LOADS pages: how a page's threads land on the processors changes
    // its figures by up to twice from one load to the next on a shared machine, and stays for the load.
    for (let i = 0; i < FRAME_LOADS; ++i) {
      for (const program of ['gamekit_frames', 'gamekit_direct_frames']) {
        for (const [name, times] of Object.entries(await frames(harness, framesServer.url, program)))
          result.frames[name] = [...(result.frames[name] || []), ...times];
      }
    }
    result.present = {};
    for (let i = 0; i < FRAME_LOADS; ++i) {
      for (const [name, times] of Object.entries(await presents(harness, framesServer.url)))
        result.present[name] = [...(result.present[name] || []), ...times];
    }
    log(`a whole present: ${Object.entries(result.present).map(([name, times]) =>
        `${name} ${[...times].sort((a, b) => a - b)[times.length >> 1].toFixed(3)} ms`).join(', ')}`);
    return result;
  } finally {
    await harness.close();
  }
}

// A game's page as a player sees it, a while after its first picture.
async function screenshot(file, game) {
  const harness = await openHarness();
  try {
    const page = await harness.browser.newPage();
    await page.setViewport({width: 1400, height: 680});
    await page.goto(harness.url + game + '.html');
    await page.waitForFunction(() => window.gamekitFirstPictureMs, {timeout: PICTURE_TIME_LIMIT_MS});
    await sleep(4000);
    await page.screenshot({path: file, type: 'png'});
    log(`${file}: ${fs.statSync(file).size} bytes`);
  } finally {
    await harness.close();
  }
}

const args = process.argv.slice(2);
if (args[0] === '--screenshot' && args[1]) {
  await screenshot(path.resolve(args[1]), args[2] || 'skyraid');
} else if (args[0]) {
  const loads = Number(args[1] || 5);
  process.stdout.write(JSON.stringify(await probe(path.resolve(args[0]), loads), null, 1) + '\n');
} else {
  process.stderr.write('Usage: node bench/web_probe.mjs FRAMES_FOLDER [LOADS] | --screenshot FILE [GAME]\n');
  process.exit(2);
}
