// One game's page: the canvas the kit draws into, the terminal widget that is its console, the sound,
// the game's own folder kept in the browser's storage, and the end of the game.
//
// The game runs on wasm threads (its own, the graph server's, the drawing thread, the key reader);
// this file runs on the page's thread, which they reach only through the calls in Module.page. Those
// calls return at once: nothing here ever waits for the game.
'use strict';

(function () {
  const GAME = document.body.dataset.game;
  const PLAY = '/play';      // The games' folders; the game's own is kept in the browser's storage.
  const DATA = '/data';      // The game's data files as built in, copied into PLAY at every start.
  const HIGH_SCORES = 'highscore.dat';
  const SAVE_EVERY_MS = 2000;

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

  const encoder = new TextEncoder();
  const consoleDecoder = new TextDecoder();
  const CONSOLE_KEPT = 1 << 20;
  window.gamekitConsole = '';
  window.gamekitErrors = '';
  let gameRunning = false;
  const typedBeforeStart = [];

  // In a terminal Ctrl-C and Ctrl-\ end the game at once (its signals, not keys); here too.
  const ENDING_KEYS = /[\x03\x1c]/;

  function type(text) {
    if (gameRunning && ENDING_KEYS.test(text)) {
      interrupt(text.includes('\x03') ? 'Ctrl-C' : 'Ctrl-\\');
      return;
    }
    if (!gameRunning) {
      typedBeforeStart.push(text);
      return;
    }
    // Through the kit's own buffer: a malloc here could wait for a lock a game thread holds.
    const bytes = encoder.encode(text);
    const buffer = Module._gamekit_web_input_buffer();
    const room = Module._gamekit_web_input_buffer_size();
    for (let at = 0; at < bytes.length; at += room) {
      const piece = bytes.subarray(at, at + room);
      Module.HEAPU8.set(piece, buffer);
      Module._gamekit_web_type(buffer, piece.length);
    }
  }
  term.onData(type);

  // ------------------------------------------------------------------------------------------------
  // Keys typed into the canvas, encoded as the terminal widget encodes them.

  const CSI_LETTER = {ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F',
                      F1: 'P', F2: 'Q', F3: 'R', F4: 'S'};
  const CSI_NUMBER = {Insert: 2, Delete: 3, PageUp: 5, PageDown: 6, F5: 15, F6: 17, F7: 18, F8: 19, F9: 20,
                      F10: 21, F11: 23, F12: 24};
  const CTRL_SYMBOL = {'@': 0, ' ': 0, '[': 27, '\\': 28, ']': 29, '^': 30, '_': 31, '?': 127};

  function keyBytes(e) {
    const modifiers = (e.shiftKey ? 1 : 0) + (e.altKey ? 2 : 0) + (e.ctrlKey ? 4 : 0);
    if (e.key in CSI_LETTER) {
      const letter = CSI_LETTER[e.key];
      if (modifiers !== 0)
        return '\x1b[1;' + (modifiers + 1) + letter;
      return (e.key.startsWith('F') ? '\x1bO' : '\x1b[') + letter;
    }
    if (e.key in CSI_NUMBER)
      return '\x1b[' + CSI_NUMBER[e.key] + (modifiers !== 0 ? ';' + (modifiers + 1) : '') + '~';
    const alt = e.altKey ? '\x1b' : '';
    switch (e.key) {
      case 'Enter': return alt + '\r';
      case 'Escape': return alt + '\x1b';
      case 'Backspace': return alt + (e.ctrlKey ? '\x08' : '\x7f');
      case 'Tab': return e.shiftKey ? '\x1b[Z' : alt + '\t';
    }
    if (e.key.length !== 1 && !(e.key.length === 2 && e.key.codePointAt(0) > 0xFFFF))
      return null; // A modifier alone, or a key the terminal does not send.
    if (e.metaKey)
      return null;
    if (e.ctrlKey) {
      const c = e.key.toLowerCase();
      if (c >= 'a' && c <= 'z')
        return alt + String.fromCharCode(c.charCodeAt(0) - 96);
      if (e.key in CTRL_SYMBOL)
        return alt + String.fromCharCode(CTRL_SYMBOL[e.key]);
      if (e.key >= '2' && e.key <= '8')
        return alt + String.fromCharCode([0, 27, 28, 29, 30, 31, 127][e.key.charCodeAt(0) - 50]);
      return null;
    }
    return alt + e.key;
  }

  // F12 in the picture saves it, as in the game's window elsewhere (the game never sees that F12).
  let snapshots = 0;
  function saveSnapshot() {
    canvas.toBlob((png) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(png);
      link.download = `${GAME}-snapshot-${String(++snapshots).padStart(3, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  canvas.addEventListener('keydown', (e) => {
    if (e.key === 'F12' && !e.shiftKey && !e.altKey && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();
      if (!e.repeat)
        saveSnapshot();
      return;
    }
    const bytes = keyBytes(e);
    if (bytes === null)
      return;
    e.preventDefault();
    type(bytes);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // ------------------------------------------------------------------------------------------------
  // The window: the canvas at the picture's exact size, zoomed by a whole number to fit.

  const picture = canvas.getContext('2d', {alpha: false});
  canvas.addEventListener('contextrestored', () => {
    if (gameRunning)
      Module._gamekit_web_expose();
  });

  // The pictures handed to putImageData, one a size, the most recently used kept: a game presents a
  // few sizes again and again, and a new one costs more than the copy into it.
  const IMAGE_BYTES_KEPT = 16 << 20;
  const images = new Map();
  let imageBytes = 0;
  function imageOfSize(width, height) {
    const key = width * 65536 + height;
    let image = images.get(key);
    if (image) {
      images.delete(key);
    } else {
      image = picture.createImageData(width, height);
      imageBytes += image.data.length;
      for (const [oldKey, old] of images) {
        if (imageBytes <= IMAGE_BYTES_KEPT)
          break;
        images.delete(oldKey);
        imageBytes -= old.data.length;
      }
    }
    images.set(key, image);
    return image;
  }

  function fitCanvas() {
    if (canvas.hidden)
      return;
    const width = canvas.width;
    const height = canvas.height;
    const roomX = document.documentElement.clientWidth - 24;
    const roomY = window.innerHeight - canvas.getBoundingClientRect().top + window.scrollY - 12;
    const zoom = Math.max(1, Math.min(Math.floor(roomX / width), Math.floor(roomY / height)));
    canvas.style.width = width * zoom + 'px';
    canvas.style.height = height * zoom + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  // ------------------------------------------------------------------------------------------------
  // Sound: the samples of one wave file at a time. Audio starts with the first key or click.

  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  const audio = AudioContextType ? new AudioContextType() : null;
  let playing = null;

  function startAudio() {
    if (audio && audio.state === 'suspended')
      audio.resume();
  }
  window.addEventListener('keydown', startAudio, true);
  window.addEventListener('pointerdown', startAudio, true);

  function stopSound() {
    if (playing) {
      playing.onended = null;
      try {
        playing.stop();
      } catch (e) { /* it had ended */ }
      playing = null;
    }
  }

  function playSound(bytes, channels, rate, bits) {
    if (!audio)
      return false;
    const frameBytes = channels * bits / 8;
    const frames = Math.floor(bytes.length / frameBytes);
    let buffer;
    try {
      buffer = audio.createBuffer(channels, frames, rate);
    } catch (e) {
      return false;
    }
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) {
        const at = i * frameBytes + c * bits / 8;
        out[i] = bits === 8 ? (view.getUint8(at) - 128) / 128 : view.getInt16(at, true) / 32768;
      }
    }
    stopSound();
    playing = audio.createBufferSource();
    playing.buffer = buffer;
    playing.connect(audio.destination);
    playing.start();
    return true;
  }

  // ------------------------------------------------------------------------------------------------
  // The game's folder: kept in the browser's storage on its own (folder.js), filled with the data
  // files before every start (never over the high scores), saved while the game runs and when it ends.

  let kept = null;

  function save(then) {
    if (kept === null) {
      if (then)
        then();
      return;
    }
    kept.sync().then(then);
  }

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

  // ------------------------------------------------------------------------------------------------
  // The game.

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
    // The calls the kit's threads make on this thread.
    page: {
      // The program's words, its name first, read before main as well (a replay checks them).
      programWords: () => [GAME, ...args],
      hasCanvas: () => true,
      openWindow: (width, height) => {
        canvas.width = width;
        canvas.height = height;
        picture.fillStyle = '#000';
        picture.fillRect(0, 0, width, height);
        canvas.hidden = false;
        fitCanvas();
        canvas.focus();
      },
      closeWindow: () => {
        canvas.hidden = true;
        term.focus();
      },
      present: (heapU8, heap32, bytesAt, rectsAt, count) => {
        // The kit hands each rectangle over as the canvas's bytes, one after the other.
        for (let i = 0; i < count; ++i) {
          const r = rectsAt + 4 * i;
          const left = heap32[r], top = heap32[r + 1], width = heap32[r + 2], height = heap32[r + 3];
          const image = imageOfSize(width, height);
          const end = bytesAt + image.data.length;
          image.data.set(heapU8.subarray(bytesAt, end));
          picture.putImageData(image, left, top);
          bytesAt = end;
        }
        // Milliseconds from the start of the page's load to the first picture shown (for the tests).
        if (!window.gamekitFirstPictureMs)
          window.gamekitFirstPictureMs = performance.now();
      },
      write: (bytes) => {
        term.write(bytes);
        // The console's text as the kit wrote it, its last MiB kept for the tests.
        window.gamekitConsole = (window.gamekitConsole + consoleDecoder.decode(bytes, {stream: true})).slice(-CONSOLE_KEPT);
      },
      playSound: playSound,
      stopSound: stopSound,
      showMessage: (caption, text) => term.write('\r\n[' + (caption || 'message') + '] ' + text + '\r\n'),
    },
  };

  const script = document.createElement('script');
  script.src = GAME + '.js';
  script.onerror = () => say('The game ' + GAME + ' is not built: run tools/web.sh build.', 'failed');
  document.body.appendChild(script);
  term.focus();
})();
