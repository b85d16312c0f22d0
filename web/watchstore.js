// Where a session chosen in the list of games (watch.js) waits for its game's page (shell.js): one
// record in the browser's storage, the last one chosen.
'use strict';

window.gamekitWatchStore = (function () {
  const DATABASE = 'gamekit-watch';
  const STORE = 'sessions';
  const KEY = 'chosen';

  // Runs work(store) in a transaction of the given mode; its request's result is the promise's.
  function withStore(mode, work) {
    return new Promise((done, failed) => {
      const opening = indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
      opening.onerror = () => failed(opening.error);
      opening.onsuccess = () => {
        const request = work(opening.result.transaction(STORE, mode).objectStore(STORE));
        request.onsuccess = () => done(request.result);
        request.onerror = () => failed(request.error);
      };
    });
  }

  return {
    keep: (session) => withStore('readwrite', (store) => store.put(session, KEY)),
    read: () => withStore('readonly', (store) => store.get(KEY)),
  };
})();
