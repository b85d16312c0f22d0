// The web platform's half of a game's page: what the kit's calls do on the page, the keys typed into
// the canvas as the bytes a terminal sends, the canvas itself and the sound. The shell (shell.js)
// makes the page around it: its status line, the console widget, the game's folder in the browser's
// storage, recorded sessions, the start and the end.
//
// The game runs on wasm threads: its own (main, and the program's endings), the graph server's (the
// window's), the drawing thread and the key reader. This file runs on the page's thread. The kit's
// threads reach it only through the calls in Module.page, each run here while the calling thread
// waits (the C side's MAIN_THREAD_EM_ASM): they return at once, and nothing here ever waits for the
// game. Every call between the page and the kit, in one place:
//
//   the kit calls (Module.page)      made on the thread          for
//   programWords()                   page (constructors), game   the program's name and arguments
//   hasCanvas()                      graph server (the window's) VideoStart
//   openWindow(width, height)        graph server                OpenWindow
//   closeWindow()                    graph server                CloseWindow
//   present(heapU8, heap32, ...)     graph server                Present: rectangles as canvas bytes
//   showMessage(caption, text)       any                         ShowMessageBox
//   write(bytes)                     game                        the console's output, and echo
//   playSound(bytes, ch, rate, bits) game                        PlayWave
//   stopSound()                      game (and its endings)      AudioStop
//
//   the page calls, on the page's thread (the kit's exports)
//   _gamekit_web_input_buffer()      where typed bytes go; _gamekit_web_input_buffer_size(): how many fit
//   _gamekit_web_type(at, count)     the bytes typed into the console or the canvas
//   _gamekit_web_expose()            the canvas lost its picture: the kit shows it whole again
//
//   the runtime calls, on the page's thread: print and printErr (standard output's and error's
//   lines, from any thread), onExit, onAbort, preRun and onRuntimeInitialized (all the shell's); the
//   shell stops the game's threads on Ctrl-C with the runtime's PThread.terminateAllThreads.
//
// In node (web/tests/keybytes.mjs) this file gives keyBytes only; in the page it is
// window.gamekitPlatform.
'use strict';

(function (exports) {
  // ------------------------------------------------------------------------------------------------
  // Keys typed into the canvas, encoded as the terminal widget encodes them, for the kit's one
  // decoder of terminal bytes.

  const CSI_LETTER = {ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F',
                      F1: 'P', F2: 'Q', F3: 'R', F4: 'S'};
  const CSI_NUMBER = {Insert: 2, Delete: 3, PageUp: 5, PageDown: 6, F5: 15, F6: 17, F7: 18, F8: 19, F9: 20,
                      F10: 21, F11: 23, F12: 24};
  const CTRL_SYMBOL = {'@': 0, ' ': 0, '[': 27, '\\': 28, ']': 29, '^': 30, '_': 31, '?': 127};

  // The bytes of a keydown event (key, shiftKey, altKey, ctrlKey, metaKey), or null for a key the
  // terminal does not send.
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

  exports.keyBytes = keyBytes;
  if (typeof window === 'undefined')
    return;

  const encoder = new TextEncoder();
  const consoleDecoder = new TextDecoder();
  const CONSOLE_KEPT = 1 << 20;
  // The pictures handed to putImageData, one a size, the most recently used kept: a game presents a
  // few sizes again and again, and a new one costs more than the copy into it.
  const IMAGE_BYTES_KEPT = 16 << 20;

  // Hands typed text to the kit. Through the kit's own buffer: a malloc here could wait for a lock a
  // game thread holds.
  function handOver(text) {
    const bytes = encoder.encode(text);
    const buffer = Module._gamekit_web_input_buffer();
    const room = Module._gamekit_web_input_buffer_size();
    for (let at = 0; at < bytes.length; at += room) {
      const piece = bytes.subarray(at, at + room);
      Module.HEAPU8.set(piece, buffer);
      Module._gamekit_web_type(buffer, piece.length);
    }
  }

  // ------------------------------------------------------------------------------------------------
  // Sound: the samples of one wave file at a time. Audio starts with the first key or click.

  let audio = null; // Made as the page connects.
  let playing = null;

  function openAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    audio = AudioContextType ? new AudioContextType() : null;
    const startAudio = () => {
      if (audio && audio.state === 'suspended')
        audio.resume();
    };
    window.addEventListener('keydown', startAudio, true);
    window.addEventListener('pointerdown', startAudio, true);
  }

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
  // The page's side of the kit for one game: its canvas, its console widget (term), its words, and
  // the shell's type (what the page does with typed text: it may end the game instead) and running
  // (whether the game runs). Gives the calls for Module.page.
  function connect({game, words, canvas, term, type, running}) {
    // F12 in the picture saves it, as in the game's window elsewhere (the game never sees that F12).
    let snapshots = 0;
    function saveSnapshot() {
      canvas.toBlob((png) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(png);
        link.download = `${game}-snapshot-${String(++snapshots).padStart(3, '0')}.png`;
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

    // The window: the canvas at the picture's exact size, zoomed by a whole number to fit.
    const picture = canvas.getContext('2d', {alpha: false});
    canvas.addEventListener('contextrestored', () => {
      if (running())
        Module._gamekit_web_expose();
    });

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

    openAudio();
    window.gamekitConsole = '';
    const page = {
      programWords: () => words,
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
    };
    return page;
  }

  exports.handOver = handOver;
  exports.stopSound = stopSound;
  exports.connect = connect;
})(typeof window === 'undefined' ? module.exports : (window.gamekitPlatform = {}));
