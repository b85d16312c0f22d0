// Watching a recorded session in its game's page: the recording (and the copies of the files its
// game found in its folder, which the launcher keeps beside it) is chosen here, read for the game it
// is of, kept in the browser's storage for that game's page, and that page opened to replay it.
'use strict';

(function () {
  const input = document.getElementById('watch');
  const status = document.getElementById('watch-status');
  const games = Array.from(document.querySelectorAll('#games a'), (a) => a.textContent);

  const MAGIC = [0x47, 0x4b, 0x52, 0x45, 0x43, 0x0d, 0x0a, 0x1a];

  // The kit's (gamekit/internal/recording.h); docs/recording.md names every reader of the format.
  const FORMAT_VERSION = 4;

  // The game a recording is of, from its header record; throws with the reason it is none. The
  // header's block is checked by the game's page, which reads the whole recording as the native
  // game does.
  function gameOf(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length < 10 || MAGIC.some((b, i) => bytes[i] !== b))
      throw new Error('it is not a recording of these games');
    const version = view.getUint16(8, true);
    if (version !== FORMAT_VERSION)
      throw new Error('it is of format version ' + version + ', these pages read version ' + FORMAT_VERSION);
    if (bytes.length < 18)
      throw new Error('it is cut short in its header');
    let at = 18; // Magic, version, and the header block's length and check.
    const end = Math.min(bytes.length, at + view.getUint32(10, true));
    const number = () => {
      let value = 0;
      for (let shift = 0; shift < 28; shift += 7) {
        if (at >= end)
          throw new Error('it is cut short in its header');
        const b = bytes[at++];
        value += (b & 0x7f) * 2 ** shift;
        if ((b & 0x80) === 0)
          return value;
      }
      throw new Error('its header is damaged');
    };
    const text = () => {
      const length = number();
      if (length > 4096 || at + length > end)
        throw new Error('its header is damaged');
      const t = new TextDecoder().decode(bytes.subarray(at, at + length));
      at += length;
      return t;
    };
    if (at >= end || bytes[at] !== 0x48) // 'H': the header comes first.
      throw new Error('its header is missing');
    at += 1;
    text(); // The kit's version: the game's page checks it as the native game does.
    return text();
  }

  input.addEventListener('change', async () => {
    const chosen = Array.from(input.files);
    const recordings = chosen.filter((f) => f.name.endsWith('.rec'));
    if (recordings.length !== 1) {
      status.textContent = 'Choose one recording (a .rec file), and the files of its .rec.files folder if it has one.';
      return;
    }
    const recording = recordings[0];
    try {
      const bytes = new Uint8Array(await recording.arrayBuffer());
      let game;
      try {
        game = gameOf(bytes);
      } catch (error) {
        throw new Error(recording.name + ' cannot be watched here: ' + error.message + '.');
      }
      if (!games.includes(game))
        throw new Error(recording.name + ' is a recording of ' + game + ', which is not one of these games.');
      const files = [];
      for (const f of chosen)
        if (f !== recording)
          files.push({name: f.name, bytes: new Uint8Array(await f.arrayBuffer())});
      await window.gamekitWatchStore.keep({name: recording.name, recording: bytes, files});
      const pace = document.getElementById('watch-fast').checked ? '' : '&speed=1';
      location.href = game + '.html?watch=' + encodeURIComponent(recording.name) + pace;
    } catch (error) {
      status.textContent = error.message;
    }
  });
})();
