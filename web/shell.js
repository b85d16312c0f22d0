// One game's page, the shell around the web platform's half (platform.js): its status line, the
// console widget, the game's own folder kept in the browser's storage, a recorded session to watch,
// and the start and the end of the game. Runs on the page's thread; platform.js lists every call
// between the page and the kit.
'use strict';

(function () {
  const GAME = document.body.dataset.game;
  const PLAY = '/play';      // The games' folders; the game's own is kept in the browser's storage.
  const DATA = '/data';      // The game's data files as built in, copied into PLAY at every start.
  const HIGH_SCORES = 'highscore.dat';
  const SAVE_EVERY_MS = 2000;

  const {handOver, stopSound, connect} = window.gamekitPlatform;

  const status = document.getElementById('status');
  const canvas = document.getElementById('picture');
  const consoleBox = document.getElementById('console');

  function say(text, kind) {
    status.textContent = text;
    status.className = kind || '';
  }

  function offerRestart(text, kind) {
    say(text, kind);
    const again = document.createElement('button');
    again.textContent = 'Start again';
    again.addEventListener('click', () => location.reload());
    status.appendChild(again);
  }

  // What the build needs of the browser; null when all is there, else the one sentence to show.
  function missingSupport() {
    if (!window.crossOriginIsolated)
      return 'This game cannot run here: the page is not cross-origin isolated, which its threads ' +
             'need (serve the folder with tools/web.sh serve).';
    let threads = false;
    try {
      threads = typeof SharedArrayBuffer === 'function' && typeof WebAssembly === 'object' &&
                new WebAssembly.Memory({initial: 1, maximum: 1, shared: true}).buffer instanceof SharedArrayBuffer;
    } catch (e) {
      threads = false;
    }
    if (!threads)
      return 'This game cannot run here: the browser lacks SharedArrayBuffer or WebAssembly threads.';
    // A function that returns a vector constant: the build uses WebAssembly's vector instructions.
    const vectors = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b, 3, 2, 1, 0, 10, 0x16, 1,
                                    0x14, 0, 0xfd, 0x0c, ...new Array(16).fill(0), 0x0b]);
    if (!WebAssembly.validate(vectors))
      return 'This game cannot run here: the browser lacks WebAssembly vector instructions (SIMD).';
    return null;
  }

  const unsupported = missingSupport();
  if (unsupported) {
    say(unsupported, 'failed');
    status.id = 'unsupported';
    return;
  }

  // ------------------------------------------------------------------------------------------------
  // The console: an 80-column terminal widget. Its keys arrive as the bytes a terminal sends.

  const term = new Terminal({cols: 80, rows: 25, convertEol: true, cursorBlink: true, scrollback: 1000,
                             fontFamily: 'monospace', fontSize: 15});
  term.open(consoleBox);

  // The widget blinks its cursor by a style animation that the browser restyles at every frame, some
  // 60 times a second for as long as the console has the focus. Here a timer blinks it at the same
  // pace, twice a second, and, as a desktop's terminals do, only for a while after the console gets
  // the focus, a key or output: then it stays on, and an idle page draws nothing. It shows again at
  // once when it moves. ?widgetblink keeps the widget's own blink: the benchmark's reference
  // (bench/web_probe.mjs).
  const BLINK_MS = 500;
  const BLINK_FOR_MS = 10000;
  if (!new URLSearchParams(location.search).has('widgetblink')) {
    let blinking = null;
    let blinkUntil = 0;
    let focused = false;
    const stopBlink = () => {
      clearInterval(blinking);
      blinking = null;
      consoleBox.classList.remove('cursor-off');
    };
    const startBlink = () => {
      stopBlink();
      blinkUntil = performance.now() + BLINK_FOR_MS;
      blinking = setInterval(() => {
        if (performance.now() >= blinkUntil)
          stopBlink();
        else
          consoleBox.classList.toggle('cursor-off');
      }, BLINK_MS);
    };
    const blinkAgain = () => {
      if (focused)
        startBlink();
    };
    consoleBox.classList.add('own-blink');
    term.textarea.addEventListener('focus', () => {
      focused = true;
      startBlink();
    });
    term.textarea.addEventListener('blur', () => {
      focused = false;
      stopBlink();
    });
    term.onCursorMove(blinkAgain);
    term.onData(blinkAgain);
  }

  const query = new URLSearchParams(location.search);
  const args = query.getAll('arg');

  // A recorded session to watch instead of a game to play: ?replay=NAME.rec, a file of this site, or
  // ?watch=NAME.rec, the one chosen in the list of games (watch.js), with the copies of the files its
  // game found in its folder; &speed=1 at the recorded pace, else as fast as the page draws. It plays
  // in a folder of its own, never the kept one.
  const REPLAY_FILE = '/session.rec';
  const watch = query.get('watch');
  const replay = watch !== null ? watch : query.get('replay');
  const replaySpeed = query.get('speed');
  let replayFiles = [];

  function startReplay(bytes) {
    Module.FS.writeFile(REPLAY_FILE, bytes);
    Module.ENV.GAMEKIT_REPLAY = REPLAY_FILE;
    if (replaySpeed !== null)
      Module.ENV.GAMEKIT_REPLAY_SPEED = replaySpeed;
    // The game starts from here: outside the chain that read the recording, which would take the
    // game's end for a failed read.
    setTimeout(() => Module.removeRunDependency('replay'));
  }

  function fetchReplay() {
    if (watch !== null) {
      Module.addRunDependency('replay');
      window.gamekitWatchStore.read().then((session) => {
        if (!session || session.name !== watch)
          throw new Error('it is no longer kept in this browser: choose it again in the list of games');
        // Plain names only: they go into the game's folder.
        replayFiles = session.files.filter((f) => !/[/\\]/.test(f.name) && f.name !== '.' && f.name !== '..');
        startReplay(session.recording);
      }).catch((error) => say('The recording ' + watch + ' could not be read: ' + error.message + '.', 'failed'));
      return;
    }
    const from = new URL(replay, location.href);
    if (from.origin !== location.origin) {
      say('A recording is watched only from this site, not from ' + from.origin + '.', 'failed');
      Module.addRunDependency('replay-refused'); // Never started.
      return;
    }
    Module.addRunDependency('replay');
    fetch(from).then((response) => {
      if (!response.ok)
        throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then((bytes) => startReplay(new Uint8Array(bytes)))
      .catch((error) => say('The recording ' + replay + ' could not be read: ' + error.message + '.', 'failed'));
  }

  // ------------------------------------------------------------------------------------------------
  // What is typed, and the game's end.

  window.gamekitErrors = ''; // Standard error's lines, for the tests.
  let gameRunning = false;
  const typedBeforeStart = [];

  // In a terminal Ctrl-C and Ctrl-\ end the game at once (its signals, not keys); here too.
  const ENDING_KEYS = /[\x03\x1c]/;

  let kept = null; // The game's folder in the browser's storage, once it is mounted.

  function save(then) {
    if (kept === null) {
      if (then)
        then();
      return;
    }
    kept.sync().then(then);
  }

  function gameEnded(text, kind) {
    gameRunning = false;
    stopSound();
    canvas.blur();
    save(() => offerRestart(text, kind));
  }

  function interrupt(key) {
    Module.PThread.terminateAllThreads();
    gameEnded(GAME + ' was stopped by ' + key + '.', 'ended');
  }

  // What is typed into the console or the canvas.
  function type(text) {
    if (gameRunning && ENDING_KEYS.test(text)) {
      interrupt(text.includes('\x03') ? 'Ctrl-C' : 'Ctrl-\\');
      return;
    }
    if (!gameRunning) {
      typedBeforeStart.push(text);
      return;
    }
    handOver(text);
  }
  term.onData(type);

  const page = connect({game: GAME, words: [GAME, ...args], canvas, term, type, running: () => gameRunning});

  // ------------------------------------------------------------------------------------------------
  // The game's folder: kept in the browser's storage on its own (folder.js), filled with the data
  // files before every start (never over the high scores), saved while the game runs and when it ends.

  function copyTree(from, to) {
    const FS = Module.FS;
    if (!FS.analyzePath(to).exists)
      FS.mkdir(to);
    for (const name of FS.readdir(from)) {
      if (name === '.' || name === '..' || name === HIGH_SCORES)
        continue;
      const source = from + '/' + name;
      const target = to + '/' + name;
      if (FS.isDir(FS.stat(source).mode))
        copyTree(source, target);
      else
        FS.writeFile(target, FS.readFile(source));
    }
  }

  function mountPlayFolder() {
    const FS = Module.FS;
    FS.mkdir(PLAY);
    // A replay plays in a folder of its own: the kept high scores are neither read nor overwritten.
    if (replay !== null)
      return;
    const builtIn = (name) => name !== HIGH_SCORES && FS.analyzePath(DATA + '/' + GAME + '/' + name).exists;
    kept = window.gamekitFolder.keep(GAME, FS, PLAY + '/' + GAME, builtIn);
    Module.addRunDependency('play-folder');
    kept.load().catch((error) => console.warn('the game folder could not be read back:', error))
        .finally(() => Module.removeRunDependency('play-folder'));
  }

  function enterPlayFolder() {
    const FS = Module.FS;
    if (FS.analyzePath(DATA).exists)
      copyTree(DATA, PLAY);
    const folder = PLAY + '/' + GAME;
    if (!FS.analyzePath(folder).exists)
      FS.mkdir(folder);
    for (const f of replayFiles)
      FS.writeFile(folder + '/' + f.name, f.bytes);
    FS.chdir(folder);
    if (kept !== null)
      kept.started();
  }

  window.Module = {
    arguments: args,
    preRun: replay === null ? [mountPlayFolder] : [mountPlayFolder, fetchReplay],
    onRuntimeInitialized: () => {
      enterPlayFolder();
      gameRunning = true;
      say(replay === null ? GAME + ' is running: type into its picture or its console.'
                          : GAME + ' is replaying the recorded session ' + replay + ' (Ctrl-C ends it).');
      for (const text of typedBeforeStart.splice(0))
        type(text);
      setInterval(() => { if (gameRunning) save(); }, SAVE_EVERY_MS);
    },
    print: (text) => term.write(text + '\n'),
    printErr: (text) => {
      term.write(text + '\n');
      // Standard error's lines as well, for the tests.
      window.gamekitErrors += text + '\n';
    },
    onExit: (code) => gameEnded(GAME + ' has ended' + (code !== 0 ? ' (exit status ' + code + ').' : '.'),
                                'ended'),
    onAbort: (what) => gameEnded(GAME + ' stopped on an error: ' + what, 'failed'),
    // The calls the kit's threads make on this thread (platform.js).
    page: page,
  };

  const script = document.createElement('script');
  script.src = GAME + '.js';
  script.onerror = () => say('The game ' + GAME + ' is not built: run tools/web.sh build.', 'failed');
  document.body.appendChild(script);
  term.focus();
})();
