// A game's own folder kept in the browser's storage: one record per game, written only when that
// game's page changed one of its files, under a lock that every page of the site takes for that game,
// so that pages of other games never write it and two pages of the same game write it in turn.
// blokaz3d's high-score table is merged as the game merges it natively: the entries this page's game
// added go into the table as the storage holds it then, so another page's entries stay.
'use strict';

window.gamekitFolder = (function () {
  const DATABASE = 'gamekit-folders';
  const STORE = 'folders';
  // Where the pages kept all the games' folders before, one record per file and folder: read for a
  // game that has no record of its own yet, so that the high scores kept then are not lost.
  const OLD_DATABASE = '/play';
  const OLD_STORE = 'FILE_DATA';
  const OLD_FILE_MODE = 0o100000;
  const HIGH_SCORES = 'highscore.dat';
  // blokaz3d writes its table here first and then renames it: never kept, and a sign of a save going on.
  const HIGH_SCORES_TEMP = 'highscore.dat.new';
  // The page's own temporary name, for a file brought in from the storage in one step.
  const INCOMING = '.gamekit-incoming';
  // The tables the game in this page may have last read (see mergeHighScores).
  const BASES_KEPT = 3;

  // ------------------------------------------------------------------------------------------------
  // blokaz3d's highscore.dat: ten entries of 24 bytes (the name's 20 characters, 0 after a shorter
  // one; the score, 4 bytes least significant first), then the 16-bit checksum of those 240 bytes as
  // 4 bytes. Read as the game reads it: only its first 244 bytes, 0 past the end of a short file, and
  // the built-in table when the checksum fails or there is no file.

  const ENTRIES = 10;
  const ENTRY = 24;
  const NAME = 20;
  const RECORDS = ENTRIES * ENTRY;
  const TABLE_SIZE = RECORDS + 4;
  const DEFAULTS = [['Mara Keldervos', 5370], ['Mara Keldervos', 4240], ['Mara Keldervos', 4170],
                    ['Tobe Wardijk', 3740], ['Kubuskoning', 2220], ['Mara Keldervos', 2120],
                    ['Tobe Wardijk', 2030], ['Fien Oudekerk', 1730], ['Lot Hazelbeek', 1180],
                    ['Bea Roskam', 1050]];

  function checksum(records) {
    let crc = 0xFEDC;
    for (let i = 0; i < records.length; ++i) {
      crc += i * records[i];
      if (crc > 0xFFFF)
        crc -= 0x10000;
    }
    return crc;
  }

  const le32 = (b, at) => (b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24) >>> 0;

  function defaultTable() {
    return DEFAULTS.map(([text, score]) => {
      const name = new Uint8Array(NAME);
      for (let i = 0; i < text.length; ++i)
        name[i] = text.charCodeAt(i);
      return {name, score};
    });
  }

  function readTable(bytes) {
    if (!(bytes instanceof Uint8Array))
      return defaultTable();
    const b = new Uint8Array(TABLE_SIZE);
    b.set(bytes.subarray(0, TABLE_SIZE));
    if (le32(b, RECORDS) !== checksum(b.subarray(0, RECORDS)))
      return defaultTable();
    const table = [];
    for (let i = 0; i < ENTRIES; ++i)
      table.push({name: b.slice(ENTRY * i, ENTRY * i + NAME), score: le32(b, ENTRY * i + NAME)});
    return table;
  }

  function tableBytes(table) {
    const b = new Uint8Array(TABLE_SIZE);
    table.forEach((entry, i) => {
      b.set(entry.name, ENTRY * i);
      new DataView(b.buffer).setUint32(ENTRY * i + NAME, entry.score, true);
    });
    new DataView(b.buffer).setUint32(RECORDS, checksum(b.subarray(0, RECORDS)), true);
    return b;
  }

  const sameEntry = (a, b) => a.score === b.score && a.name.every((c, i) => c === b.name[i]);

  // The entries of local that are not base's: the game inserts an entry above the first one whose
  // score is not greater, moving the rest down, so the base's entries that stay are its first ones,
  // in their order, among the added ones.
  function addedSince(local, base) {
    const added = [];
    let kept = 0;
    for (const entry of local) {
      if (kept < base.length && sameEntry(entry, base[kept]))
        ++kept;
      else
        added.push(entry);
    }
    return added;
  }

  // The table stored (by any page) with the entries this page's game added since it read the table
  // last: that is one of bases (the newest last, null for none), the one from which the fewest entries
  // are new, the newest of those. The game may have read an older base than the page last put in, when
  // it was saving just then. Each added entry goes where the game puts a new one (above equal scores),
  // the lowest first, so that they keep their order; ten places, what drops out stays out.
  function mergeHighScores(stored, bases, local) {
    const now = readTable(local);
    let added = null;
    for (const base of bases) {
      const candidate = addedSince(now, readTable(base));
      if (added === null || candidate.length <= added.length)
        added = candidate;
    }
    const table = readTable(stored);
    for (const entry of (added || []).reverse()) {
      const place = table.findIndex((e) => e.score <= entry.score);
      if (place >= 0) {
        table.splice(place, 0, entry);
        table.length = ENTRIES;
      }
    }
    return tableBytes(table);
  }

  // ------------------------------------------------------------------------------------------------
  // The records.

  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  let opened = null;
  function database() {
    if (opened === null) {
      opened = new Promise((resolve, reject) => {
        const opening = indexedDB.open(DATABASE, 1);
        opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
        opening.onsuccess = () => {
          // A newer page of the site that changes the records: this one lets go of them.
          opening.result.onversionchange = () => {
            opening.result.close();
            opened = null;
          };
          resolve(opening.result);
        };
        opening.onerror = () => reject(opening.error);
      });
      opened.catch(() => (opened = null)); // Tried again at the next save.
    }
    return opened;
  }

  // A path in the folder: words between slashes, none of them empty, "." or "..".
  const plainName = (name) => typeof name === 'string' && name.length <= 4096 &&
      name.split('/').every((word) => word !== '' && word !== '.' && word !== '..' && !word.includes('\0'));

  // The files of a record, name to bytes; what is not a file of the folder is left out.
  function filesOf(record) {
    const files = new Map();
    if (record && record.files instanceof Map) {
      for (const [name, bytes] of record.files) {
        if (plainName(name) && bytes instanceof Uint8Array)
          files.set(name, bytes);
      }
    }
    return files;
  }

  async function readRecord(game) {
    const db = await database();
    return done(db.transaction(STORE, 'readonly').objectStore(STORE).get(game));
  }

  async function writeRecord(game, files) {
    const db = await database();
    const writing = db.transaction(STORE, 'readwrite');
    writing.objectStore(STORE).put({files}, game);
    await new Promise((resolve, reject) => {
      writing.oncomplete = resolve;
      writing.onerror = () => reject(writing.error);
      writing.onabort = () => reject(writing.error || new Error('the write was cancelled'));
    });
  }

  // The game's files in the old records, or null when there are none.
  function readOldRecords(game) {
    return new Promise((resolve) => {
      let opening;
      try {
        opening = indexedDB.open(OLD_DATABASE);
      } catch (e) {
        resolve(null);
        return;
      }
      // There is none: cancelled, so that none is made.
      opening.onupgradeneeded = () => opening.transaction.abort();
      opening.onerror = () => resolve(null);
      opening.onsuccess = () => {
        const db = opening.result;
        if (!db.objectStoreNames.contains(OLD_STORE)) {
          db.close();
          resolve(null);
          return;
        }
        const prefix = '/play/' + game + '/';
        const files = new Map();
        const reading = db.transaction(OLD_STORE, 'readonly');
        const cursor = reading.objectStore(OLD_STORE).openCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
        cursor.onsuccess = () => {
          const at = cursor.result;
          if (!at)
            return;
          const entry = at.value;
          const name = String(at.key).slice(prefix.length);
          if (entry && (entry.mode & 0o170000) === OLD_FILE_MODE && entry.contents instanceof Uint8Array &&
              plainName(name))
            files.set(name, entry.contents.slice());
          at.continue();
        };
        reading.oncomplete = () => {
          db.close();
          resolve(files);
        };
        reading.onerror = reading.onabort = () => {
          db.close();
          resolve(null);
        };
      };
    });
  }

  // The game's files as kept: its record, else the old records, else none.
  async function storedFiles(game) {
    const record = await readRecord(game);
    if (record !== undefined)
      return filesOf(record);
    return (await readOldRecords(game)) || new Map();
  }

  function withLock(game, work) {
    if (navigator.locks)
      return navigator.locks.request('gamekit-folder:' + game, work);
    return work(); // A browser without the lock: the merge still keeps what it can.
  }

  const sameBytes = (a, b) => a === b || (a instanceof Uint8Array && b instanceof Uint8Array &&
                                          a.length === b.length && a.every((v, i) => v === b[i]));

  // ------------------------------------------------------------------------------------------------
  // One page's folder: the game's folder at path in FS (the page's file system), filled from the
  // storage before the game starts; sync() saves what the game changed, or else brings in what
  // another page saved. builtIn(name): whether a file is one of the game's data files, put in at
  // every start and never kept.

  function keep(game, FS, path, builtIn) {
    // As this page and the storage last agreed on them; a file that differs from its entry here
    // was changed by the game.
    let agreed = new Map();
    // The storage's files as this page last read or wrote them.
    let storedView = new Map();
    let bases = [];
    let seen = new Map(); // name -> {mark, bytes}: a file is read again only when its mark changed.
    let queue = Promise.resolve();
    let waiting = null;
    let failing = false; // Said once, not at every period while the storage refuses.

    const remember = (table) => {
      bases.push(table === undefined ? null : table);
      bases = bases.slice(-BASES_KEPT);
    };

    // The folder's files now, name to bytes (the page's own temporary file left out).
    function scan() {
      const files = new Map();
      const next = new Map();
      const walk = (folder, prefix) => {
        for (const word of FS.readdir(folder)) {
          if (word === '.' || word === '..' || (prefix === '' && word === INCOMING))
            continue;
          const full = folder + '/' + word;
          const stat = FS.stat(full);
          if (FS.isDir(stat.mode)) {
            walk(full, prefix + word + '/');
            continue;
          }
          if (!FS.isFile(stat.mode))
            continue;
          const name = prefix + word;
          const mark = stat.ino + ':' + new Date(stat.mtime).getTime() + ':' + stat.size;
          const before = seen.get(name);
          const bytes = before && before.mark === mark ? before.bytes : FS.readFile(full);
          next.set(name, {mark, bytes});
          files.set(name, bytes);
        }
      };
      if (FS.analyzePath(path).exists)
        walk(path, '');
      seen = next;
      return files;
    }

    function put(name, bytes) {
      const full = path + '/' + name;
      const folder = full.slice(0, full.lastIndexOf('/'));
      if (!FS.analyzePath(folder).exists)
        FS.mkdirTree(folder);
      // Whole at once: a game reading it meanwhile reads the old file or the new one.
      FS.writeFile(path + '/' + INCOMING, bytes);
      FS.rename(path + '/' + INCOMING, full);
    }

    // Brings in what the storage holds and this page's game has not changed since the last
    // agreement; synchronous from its scan to its last write, so the game changes nothing meanwhile.
    function bringIn(stored) {
      const local = scan();
      for (const name of new Set([...stored.keys(), ...storedView.keys()])) {
        const theirs = stored.get(name);
        const mine = local.get(name);
        if (!sameBytes(mine, agreed.get(name)) || sameBytes(theirs, mine))
          continue;
        if (name === HIGH_SCORES && local.has(HIGH_SCORES_TEMP))
          continue; // The game is saving its table: it goes into the storage at the next sync.
        try {
          if (theirs === undefined)
            FS.unlink(path + '/' + name);
          else
            put(name, theirs);
        } catch (e) {
          console.warn('the game folder could not take ' + name + ' from the storage:', e);
          continue;
        }
        if (theirs === undefined)
          agreed.delete(name);
        else
          agreed.set(name, theirs);
        if (name === HIGH_SCORES)
          remember(theirs);
      }
      storedView = stored;
    }

    async function syncNow() {
      const local = scan();
      const changed = [...new Set([...local.keys(), ...agreed.keys()])].filter(
          (name) => name !== HIGH_SCORES_TEMP && !builtIn(name) && !sameBytes(local.get(name), agreed.get(name)));
      if (changed.length === 0) {
        const record = await readRecord(game);
        if (record === undefined)
          return;
        const stored = filesOf(record);
        const unchanged = stored.size === storedView.size &&
                          [...stored].every(([name, bytes]) => sameBytes(bytes, storedView.get(name)));
        if (!unchanged)
          bringIn(stored);
        return;
      }
      await withLock(game, async () => {
        const stored = await storedFiles(game);
        const files = new Map([...stored].filter(([name]) => !builtIn(name)));
        for (const name of changed) {
          const mine = local.get(name);
          if (mine === undefined)
            files.delete(name);
          else if (name === HIGH_SCORES)
            files.set(name, mergeHighScores(stored.get(name), bases, mine));
          else
            files.set(name, mine);
        }
        await writeRecord(game, files);
        for (const name of changed) {
          if (local.has(name))
            agreed.set(name, local.get(name));
          else
            agreed.delete(name);
          if (name === HIGH_SCORES)
            remember(local.get(name));
        }
        bringIn(files);
      });
    }

    return {
      // Fills the folder from the storage (before the game's data files are put in).
      load: async () => {
        const stored = await storedFiles(game);
        for (const [name, bytes] of stored) {
          if (builtIn(name))
            continue;
          try {
            put(name, bytes);
          } catch (e) {
            console.warn('the game folder could not take ' + name + ' from the storage:', e);
          }
        }
        storedView = stored;
      },
      // The folder as the game starts with it: what later differs from it, the game changed.
      started: () => {
        agreed = scan();
        bases = [];
        remember(agreed.get(HIGH_SCORES));
      },
      // Saves the game's changes, else brings in another page's; one at a time, in turn. A failure
      // leaves the changes to the next sync.
      sync: () => {
        if (waiting === null) {
          waiting = queue = queue.then(() => {
            waiting = null;
            return syncNow();
          }).then(() => (failing = false), (error) => {
            if (!failing)
              console.warn('the game folder could not be saved:', error);
            failing = true;
          });
        }
        return waiting;
      },
    };
  }

  return {
    keep,
    mergeHighScores,
    // The game's files as kept, and a record written whole (for the tests: what a page of the game
    // keeps, and one to start from).
    read: storedFiles,
    write: (game, files) => withLock(game, () => writeRecord(game, new Map(files))),
  };
})();
