// The program's directory, kept in the browser's storage (IndexedDB, through emscripten's IDBFS)
// across reloads: the saved game and whatever else the program writes beside it. Read back
// before the program starts; the program waits after each change of a file until the directory
// is stored again (platform/files.cpp). The game's data is linked into the directory from the
// page's data package and is never stored.
//
// When the browser refuses its storage (no IndexedDB, private mode, a full quota), the program
// runs all the same in the page's memory, and says once that it cannot keep its games.
(function () {
  "use strict";
  const directory = "/corvanth";
  const linked = { Data: "/Data" };
  // A storage that does not answer at all must not hold the game for ever.
  const patience = 30000;

  // Whether the stored files were read back: only then may the directory go back into the
  // storage, which would otherwise lose the player's games.
  let loaded = false;
  let refusal = "";
  // A change waits for the one before it.
  let queue = Promise.resolve();
  // The files as this tab last read them from the storage or put them there, path to time: what
  // differs from it here is this tab's own change.
  const known = new Map();

  function describe(error) {
    if (error && error.name && error.message) return `${error.name}: ${error.message}`;
    return String(error || "the browser's storage failed");
  }

  function storageMissing() {
    try {
      if (typeof indexedDB !== "undefined" && indexedDB) return "";
      return "the browser has no storage for pages (IndexedDB)";
    } catch (error) {
      return describe(error);
    }
  }

  // Left out of the storing both ways: the linked data, and what the storage may hold outside
  // the directory (it is the page's own, but may be anything).
  function leftOut(path) {
    return !path.startsWith(`${directory}/`) || PATH.normalize(path) !== path ||
           Object.keys(linked).some((name) => path === `${directory}/${name}` ||
                                              path.startsWith(`${directory}/${name}/`));
  }

  // Runs work(mount, database, finish) on the storage, every failure seen: emscripten 3.1.6 loses
  // a failed request's error and never answers after an aborted transaction, but both reach the
  // database's own listeners.
  function onStorage(work) {
    return new Promise((resolve, reject) => {
      const mount = FS.lookupPath(directory).node.mount;
      let database = null;
      const fail = (event) => reject(event && event.target && event.target.error ?
                                     event.target.error : new Error("the storage refused the write"));
      const timer = setTimeout(() => reject(new Error("the storage did not answer")), patience);
      const finish = (error) => {
        clearTimeout(timer);
        if (database) {
          database.removeEventListener("error", fail);
          database.removeEventListener("abort", fail);
        }
        if (error) reject(error); else resolve();
      };
      IDBFS.getDB(mount.mountpoint, (error, opened) => {
        if (error || !opened) return finish(error || new Error("the storage cannot be opened"));
        database = opened;
        database.addEventListener("error", fail);
        database.addEventListener("abort", fail);
        try {
          work(mount, database, finish);
        } catch (error) {
          finish(error);
        }
      });
    });
  }

  // The directory's files and folders in the page's memory, path to time, what is left out left
  // out (IDBFS's walk, which answers at once).
  function inMemory(mount) {
    let found = null;
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) throw error;
      found = local.entries;
    });
    const times = new Map();
    for (const path of Object.keys(found)) {
      if (!leftOut(path)) times.set(path, found[path].timestamp.getTime());
    }
    return times;
  }

  // The stored files read back into the directory with IDBFS's own synchronisation; each is then
  // known as read.
  function readBack() {
    return onStorage((mount, database, finish) => {
      IDBFS.getRemoteSet(mount, (error, remote) => {
        if (error || !remote) return finish(error || new Error("the storage cannot be read"));
        for (const path of Object.keys(remote.entries)) {
          if (leftOut(path)) delete remote.entries[path];
        }
        const local = { type: "local", entries: {} };
        IDBFS.reconcile(remote, local, (error) => {
          if (!error) {
            for (const path of Object.keys(remote.entries)) {
              if (FS.isFile(FS.stat(path).mode)) known.set(path, remote.entries[path].timestamp.getTime());
            }
          }
          finish(error);
        });
      });
    });
  }

  // Puts this tab's own changes into the storage, in one transaction that first reads what is
  // stored, so that no other tab writes in between. Another tab of the same page may have stored
  // files since this one read them: a file changed here goes in unless the stored one is newer; a
  // file gone from here goes out only if the stored one is still the one this tab knew; a file
  // this tab never knew is not its own and stays. A folder goes in when missing, and never out.
  // The files just changed are stored even at an unchanged time (a file rewritten within the same
  // millisecond).
  function store(changed) {
    return onStorage((mount, database, finish) => {
      const here = inMemory(mount);
      const transaction = database.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      const files = transaction.objectStore(IDBFS.DB_STORE_NAME);
      // What this tab will know once the transaction is done (Maps' forEach: emscripten's
      // minifier mangles a destructuring for-of).
      const settled = new Map();
      transaction.oncomplete = () => {
        settled.forEach((time, path) => {
          if (time === null) known.delete(path); else known.set(path, time);
        });
        finish(null);
      };
      const stored = new Map();
      const put = (path) => IDBFS.loadLocalEntry(path, (error, entry) => {
        if (error) throw error;
        files.put(entry, path);
      });
      const decide = () => {
        here.forEach((time, path) => {
          const kept = stored.get(path);
          if (!FS.isFile(FS.stat(path).mode)) {
            if (kept === undefined) put(path);
          } else if (known.get(path) !== time || changed.has(path)) {
            if (kept === undefined || kept <= time) put(path);
            settled.set(path, time);
          }
        });
        known.forEach((time, path) => {
          if (here.has(path)) return;
          const kept = stored.get(path);
          if (kept !== undefined && kept <= time) files.delete(path);
          settled.set(path, null);
        });
      };
      files.index("timestamp").openKeyCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (cursor) {
          stored.set(cursor.primaryKey, cursor.key.getTime());
          cursor.continue();
          return;
        }
        // A write refused at once throws here, inside the storage's own event.
        try {
          decide();
        } catch (error) {
          finish(error);
          try { transaction.abort(); } catch (ignored) { /* already ended */ }
        }
      };
    });
  }

  // Resolves with "" once the directory is stored again, or with why it is not.
  function keep(path) {
    if (!loaded) return Promise.resolve(refusal);
    const changed = new Set([PATH.normalize(path.startsWith("/") ? path : `${FS.cwd()}/${path}`)]);
    const stored = queue.then(() => store(changed)).then(() => "", describe);
    queue = stored;
    return stored;
  }

  Module.corvanthStorage = { keep, get refusal() { return refusal; } };

  Module.preRun = [].concat(Module.preRun || [], () => {
    FS.mkdir(directory);
    // IDBFS's files in the page's memory. Under ASYNCIFY, emscripten makes every fsync a whole,
    // unfiltered synchronisation of the mount, which would store the linked data, fail a write
    // when the storage is refused, and store a write's temporary file: here an fsync leaves the
    // file in memory, and the change is stored once it is whole, in one transaction (keep).
    FS.mount(Object.assign({}, IDBFS, { syncfs: (mount, populate, done) => done(null) }),
             {}, directory);
    FS.chdir(directory);
    addRunDependency("corvanth-storage");
    const ready = () => {
      for (const name of Object.keys(linked)) {
        FS.symlink(linked[name], `${directory}/${name}`);
      }
      removeRunDependency("corvanth-storage");
    };
    refusal = storageMissing();
    if (refusal) {
      ready();
      return;
    }
    readBack().then(() => { loaded = true; },
                               (error) => { refusal = describe(error); }).then(ready);
  });
})();
