// Watching a recorded session in its game's page: the recording (and the copies of the files its
// game found in its folder, which the launcher keeps beside it) is chosen here, read for the game it
// is of, kept in the browser's storage for that game's page, and that page opened to replay it.
'use strict';

(function () {
  const input = document.getElementById('watch');
  const status = document.getElementById('watch-status');
  const games = Array.from(document.querySelectorAll('#games a'), (a) => a.textContent);

  const MAGIC = [0x47, 0x4b, 0x52, 0x45, 0x43, 0x0d, 0x0a, 0x1a];

  // The game a recording is of, from its header record; throws with the reason it is none.
  function gameOf(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length < 10 || MAGIC.some((b, i) => bytes[i] !== b))
      throw new Error('it is not a recording of these games');
    let at = 10;
    const text = () => {
      if (at + 4 > bytes.length)
        throw new Error('it is cut short in its header');
      const length = view.getUint32(at, true);
      if (length > 4096 || at + 4 + length > bytes.length)
        throw new Error('its header is damaged');
      const t = new TextDecoder().decode(bytes.subarray(at + 4, at + 4 + length));
      at += 4 + length;
      return t;
    };
    if (bytes[at] !== 0x48) // 'H': the header comes first.
      throw new Error('its header is missing');
    at += 5; // Kind and payload length.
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
