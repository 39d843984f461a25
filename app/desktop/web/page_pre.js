// The game's start-up inside a web page, run by the loader before main (the web build's --pre-js).
//
// Files: the data folder (/data, the game's under /data/ropebowl) is an IndexedDB file system. It
// is read from IndexedDB before main runs, and written back a quarter of a second after any file
// in it changes (the value store's and the outbox's commits, the stand-ins' files, the log), when
// the page is hidden and when it goes away. What reaches IndexedDB is a whole set of files as
// they stood between two frames. A tab closed (or a browser killed) less than about half a second
// after a change may lose that change: the write-back is asynchronous and a closing page may not
// finish it. Everything set earlier is kept.
//
// Sound: browsers start audio only from a user's gesture; the audio context is made at the first
// touch, click or key press (the game's sound starts with the next frame), and resumed at any
// later one that finds it suspended.
"use strict";

// This runs while the game's code compiles (the loader's preInit, not its preRun, which waits for
// the compile): reading the saved game from IndexedDB overlaps the compile instead of following it.
Module.preInit = Module.preInit || [];
if (typeof Module.preInit === "function") Module.preInit = [Module.preInit];
Module.preInit.push(function () {
  const kMount = "/data";
  const kDelayMs = 250;
  FS.mkdir(kMount);
  FS.mount(IDBFS, {}, kMount);

  let loaded = false;
  let writing = false;
  let again = false;
  let timer = 0;

  function Save() {
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    if (!loaded) return;  // nothing may overwrite the saved game before it has been read
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) console.warn("ropebowl: the game could not be saved to IndexedDB: " + error);
      if (again) {
        again = false;
        Save();
      }
    });
  }

  function Changed(path) {
    if (typeof path !== "string" || (path !== kMount && path.indexOf(kMount + "/") !== 0)) return;
    if (!timer) timer = setTimeout(Save, kDelayMs);
  }

  // Every change to a file goes through one of these; each is followed by a look at its path.
  function Follow(name, pathOf) {
    const original = FS[name];
    FS[name] = function () {
      const result = original.apply(this, arguments);
      Changed(pathOf.apply(null, arguments));
      return result;
    };
  }
  const first = (path) => (typeof path === "string" ? PATH_FS.resolve(path) : path && FS.getPath(path));
  Follow("write", (stream) => stream && stream.path);
  Follow("truncate", first);
  Follow("unlink", first);
  Follow("rmdir", first);
  Follow("mkdir", first);
  Follow("rename", (from, to) => {
    Changed(first(from));
    return first(to);
  });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") Save();
  });
  window.addEventListener("pagehide", Save);
  Module.ropebowlSaveData = Save;

  addRunDependency("ropebowl-data");
  FS.syncfs(true, function (error) {
    if (error) console.warn("ropebowl: no saved game could be read from IndexedDB (" + error + "); starting afresh");
    loaded = true;
    removeRunDependency("ropebowl-data");
  });

  // The game's sound output takes this context once it is there (SDL's uses Module.SDL2's).
  function ResumeSound() {
    const sdl = (Module["SDL2"] = Module["SDL2"] || {});
    if (!sdl.audioContext) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      sdl.audioContext = new Context();
    }
    if (sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  for (const type of ["touchend", "pointerup", "click", "keydown"]) {
    document.addEventListener(type, ResumeSound, true);
  }
});
