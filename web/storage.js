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

  // IDBFS's own synchronisation, with what is left out left out, the files just changed always
  // stored (a file rewritten within the same millisecond has an unchanged time), and every
  // failure seen: emscripten 3.1.6 loses a failed request's error and never answers after an
  // aborted transaction, but both reach the database's own listeners.
  function synchronise(populate, changed) {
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
      IDBFS.getLocalSet(mount, (error, local) => {
        if (error || !local) return finish(error || new Error("the directory cannot be read"));
        IDBFS.getRemoteSet(mount, (error, remote) => {
          if (error || !remote) return finish(error || new Error("the storage cannot be read"));
          database = remote.db;
          database.addEventListener("error", fail);
          database.addEventListener("abort", fail);
          for (const set of [local, remote]) {
            for (const path of Object.keys(set.entries)) {
              if (leftOut(path)) delete set.entries[path];
            }
          }
          for (const path of changed) {
            if (local.entries[path]) local.entries[path] = { timestamp: new Date(NaN) };
          }
          try {
            IDBFS.reconcile(populate ? remote : local, populate ? local : remote, finish);
          } catch (error) {
            finish(error);
          }
        });
      });
    });
  }

  // Resolves with "" once the directory is stored again, or with why it is not.
  function keep(path) {
    if (!loaded) return Promise.resolve(refusal);
    const changed = [PATH.normalize(path.startsWith("/") ? path : `${FS.cwd()}/${path}`)];
    const stored = queue.then(() => synchronise(false, changed)).then(() => "", describe);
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
    synchronise(true, []).then(() => { loaded = true; },
                               (error) => { refusal = describe(error); }).then(ready);
  });
})();
