// The browser program in Debian's chromium, headless, driven by puppeteer-core: the page served
// from 127.0.0.1, its canvas's pixels read and judged with the end-to-end tests' own checks
// (frames.py over tests/scripts/e2elib).
//
//   CORVANTH_WEB_DIR=build/web node --test tests/web/browser.test.mjs
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

import puppeteer from "puppeteer-core";

import { holdKey, launchChromium, servePage, startJudge } from "./serving.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageDir = resolve(process.env.CORVANTH_WEB_DIR ?? join(source, "build", "web"));
// Generous: a busy two-core machine, a WebAssembly program compiled at every page load.
const screenTimeout = 60_000;
const computerGameTimeout = 900_000;

let server, address, browser, judge, scratch;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "corvanth-web-"));
  ({ server, address } = await servePage(pageDir));
  judge = startJudge(source);
  assert.equal(await judge.ready, "ready");
  browser = await launchChromium(puppeteer, join(scratch, "profile"));
});

after(async () => {
  await browser?.close();
  judge?.child.kill();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A fresh page, with what must be in place before its scripts run: the clock fixed at `seconds`
// (Date only: the game's ticks come from performance.now), a meter on the mixer's output, and
// `setUp` run first. Each page has a browser context of its own, so that no test sees the games
// another kept in the browser's storage, unless it is opened in a given `context` (as a second tab
// of one browser profile is). The page opens at `url` in a tab of the size and device pixel ratio
// `viewport` gives; without `ready` it is not waited for.
async function openPage({ seconds = null, setUp = null, context = null, url = address, viewport = null,
                          ready = true } = {}) {
  const page = await (context ?? await browser.createBrowserContext()).newPage();
  if (viewport) await page.setViewport(viewport);
  if (setUp) await page.evaluateOnNewDocument(setUp);
  const log = [];
  page.on("console", (message) => log.push(message.text()));
  page.on("pageerror", (error) => log.push(`page error: ${error.message}`));
  await page.evaluateOnNewDocument((fixed) => {
    if (fixed !== null) {
      const now = fixed * 1000;
      Date.now = () => now;
    }
    // SDL 2 plays through a ScriptProcessorNode whose onaudioprocess fills the output: the
    // loudest sample of every buffer it filled is kept.
    window.corvanthPeaks = [];
    const create = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function (...args) {
      const node = create.apply(this, args);
      let handler = null;
      Object.defineProperty(node, "onaudioprocess", {
        get: () => handler,
        set: (fill) => {
          handler = fill;
          node.addEventListener("audioprocess", (event) => {
            fill(event);
            let peak = 0;
            for (let c = 0; c < event.outputBuffer.numberOfChannels; ++c) {
              for (const v of event.outputBuffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
            }
            window.corvanthPeaks.push(peak);
          });
        },
      });
      return node;
    };
  }, seconds);
  await page.goto(url, { waitUntil: "load" });
  if (ready) await page.waitForFunction(() => window.corvanthReady === true, { timeout: screenTimeout });
  return { page, log };
}

async function reloadPage(page) {
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.corvanthReady === true, { timeout: screenTimeout });
}

// The canvas's pixels, 320 x 240, as RGB bytes in a file for frames.py.
let frameCount = 0;
async function frame(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    if (canvas.width !== 320 || canvas.height !== 240) return null;
    const data = canvas.getContext("2d").getImageData(0, 0, 320, 240).data;
    let text = "";
    for (let i = 0; i < data.length; i += 4) {
      text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    }
    return btoa(text);
  });
  assert.notEqual(rgba, null, "the canvas is not 320 x 240");
  const file = join(scratch, `frame-${frameCount++ % 4}.rgb`);
  writeFileSync(file, Buffer.from(rgba, "base64"));
  return file;
}

// Polls the canvas until frames.py says "ok" to `request` (FILE stands for the frame).
async function waitScreen(page, request, timeout = screenTimeout) {
  const deadline = Date.now() + timeout;
  let answer = "";
  while (Date.now() < deadline) {
    answer = await judge.ask(request.replace("FILE", await frame(page)));
    if (answer === "ok") return;
    await new Promise((wake) => setTimeout(wake, 100));
  }
  assert.fail(`no ${request.split(" ")[0]} screen after ${timeout} ms: ${answer}`);
}

// Presses key and holds it until the screen shows `request` (as waitScreen), or without one
// until the game has polled it.
function press(page, key, request = null) {
  return holdKey(page, key, request === null ? null : () => waitScreen(page, request), screenTimeout);
}

// From option 0 on the title page: (B) until the option shows, then (A).
async function chooseOption(page, option) {
  for (let shown = 1; shown <= option; ++shown) {
    await press(page, "x", `title ${shown} FILE`);
  }
  await press(page, "z");
}

async function startToTitle(options) {
  const opened = await openPage(options);
  await opened.page.keyboard.press("Shift");
  await waitScreen(opened.page, "title 0 FILE");
  return opened;
}

async function endPage(page) {
  await page.waitForFunction(() => !document.getElementById("end").classList.contains("hidden"),
                             { timeout: screenTimeout });
  return page.evaluate(() => document.getElementById("end").innerText);
}

test("the page starts on a key, shows the title page, its options and the credits, and ends on option 5", async () => {
  const { page, log } = await startToTitle();
  // The picture is scaled by a whole number, and follows the tab's size.
  for (const [w, h, scale] of [[800, 600, 2], [1920, 1080, 4], [330, 250, 1]]) {
    await page.setViewport({ width: w, height: h });
    await page.waitForFunction((s) => document.getElementById("canvas").style.width === `${320 * s}px`,
                               { timeout: screenTimeout }, scale);
  }
  for (let step = 1; step <= 6; ++step) {
    await press(page, "x", `title ${step % 6} FILE`);
  }
  // The arrow keys the game uses do not scroll the page.
  await press(page, "ArrowDown");
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await chooseOption(page, 4);
  await waitScreen(page, "credits FILE");
  await press(page, "z", "title 0 FILE");
  await chooseOption(page, 5);
  const text = await endPage(page);
  assert.match(text, /The game has ended/);
  assert.match(text, /Start again/);
  assert.ok(log.includes("Corvanth Halvex"), "the log's header is not in the console");
  await page.close();
});

test("a seeded battlefield is the Linux program's, square for square", async () => {
  // The seed is the time in seconds, as in the program; the replay catalogue holds seed 42's.
  const { page } = await startToTitle({ seconds: 42 });
  await chooseOption(page, 0);
  // The board shows for a moment before the first turn's banner, too short to be sure of a frame
  // on a busy machine: it is read once the banner has gone.
  await waitScreen(page, "panel FILE");
  await press(page, "z");
  await waitScreen(page, "board 42 FILE");
  await page.close();
});

test("a computer-against-computer game reaches its victory panel and goes back to the title page", async () => {
  const { page } = await startToTitle();
  await chooseOption(page, 3);
  // The victory panel stays: the same panel in frames 3 s apart.
  const deadline = Date.now() + computerGameTimeout;
  let last = null;
  for (;;) {
    assert.ok(Date.now() < deadline, "no victory panel");
    const file = await frame(page);
    const shot = readFileSync(file);
    const panel = (await judge.ask(`panel ${file}`)) === "ok";
    if (panel && last !== null && shot.equals(last)) break;
    last = panel ? shot : null;
    await new Promise((wake) => setTimeout(wake, 3000));
  }
  await press(page, "z");
  await waitScreen(page, "title 0 FILE");
  await page.close();
});

test("sound plays and follows the volume keys", async () => {
  const { page } = await startToTitle();
  const loudness = async () => {
    // The peak of the next buffers filled from now on.
    const from = await page.evaluate(() => window.corvanthPeaks.length);
    await page.waitForFunction((n) => window.corvanthPeaks.length >= n + 20, { timeout: screenTimeout }, from);
    return page.evaluate((n) => Math.max(...window.corvanthPeaks.slice(n)), from);
  };
  const full = await loudness();
  assert.ok(full > 0.01, `the title tune is silent (peak ${full})`);
  for (let i = 0; i < 6; ++i) await press(page, "PageDown");
  const lower = await loudness();
  assert.ok(lower < full * 0.8, `PageDown did not lower the sound (${full} then ${lower})`);
  for (let i = 0; i < 6; ++i) await press(page, "PageUp");
  const higher = await loudness();
  assert.ok(higher > lower * 1.2, `PageUp did not raise the sound (${lower} then ${higher})`);
  await page.close();
});

test("a missing data file's message shows on the page", async () => {
  const files = JSON.parse(await judge.ask("data-files"));
  const [name, message] = files.find(([file]) => file === "title.png");
  const { page } = await openPage();
  // The page's data package is in place once the runtime is: the file goes before the game starts.
  await page.evaluate((missing) => FS.unlink(`/Data/${missing}`), name);
  await page.keyboard.press("Shift");
  const text = await endPage(page);
  assert.match(text, /stopped on an error/);
  assert.ok(text.includes(message), `the end page does not say ${message}: ${text}`);
  assert.ok(text.includes("--controlled exit due to error--"), text);
  await page.close();
});

// From the title page to the first turn of a game between two humans, its banner dismissed.
async function startHumanGame(page) {
  await chooseOption(page, 0);
  await waitScreen(page, "panel FILE");
  await press(page, "z");
  await waitScreen(page, "board-view FILE");
}

// Moves the cursor from its start, one square a press, each press held until the cursor shows
// on its next square, and selects the unit there.
async function selectUnit(page, [col, row]) {
  const at = [10, 6];
  while (at[0] !== col || at[1] !== row) {
    const dx = Math.sign(col - at[0]);
    const key = dx > 0 ? "ArrowRight" : dx < 0 ? "ArrowLeft" : row > at[1] ? "ArrowDown" : "ArrowUp";
    if (dx !== 0) at[0] += dx; else at[1] += Math.sign(row - at[1]);
    await press(page, key, `cursor ${at[0]} ${at[1]} FILE`);
  }
  await press(page, "z", `selected ${col} ${row} FILE`);
}

// The files of the program's directory as the browser's storage holds them: their names in it
// (under /corvanth/) and texts.
function storedFiles(page) {
  return page.evaluate(() => new Promise((answer) => {
    const files = {};
    const opening = indexedDB.open("/corvanth");
    opening.onerror = () => answer(files);
    opening.onsuccess = () => {
      const database = opening.result;
      if (!database.objectStoreNames.contains("FILE_DATA")) return answer(files);
      const cursor = database.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
      cursor.onerror = () => answer(files);
      cursor.onsuccess = () => {
        const entry = cursor.result;
        if (!entry) {
          database.close();
          return answer(files);
        }
        if (entry.value.contents) {
          files[entry.key.replace(/^\/corvanth\//, "")] = new TextDecoder().decode(entry.value.contents);
        }
        entry.continue();
      };
    };
  }));
}

// The text of a file of the program's directory as the browser's storage holds it ("" when it
// holds none).
async function storedText(page, name) {
  return (await storedFiles(page))[name] ?? "";
}

// Waits until the storage's files pass `check` (and answers them), or fails saying `what`.
async function waitStored(page, check, what) {
  const deadline = Date.now() + screenTimeout;
  for (;;) {
    const files = await storedFiles(page);
    if (check(files)) return files;
    assert.ok(Date.now() < deadline, `${what} never reached the browser's storage`);
    await new Promise((wake) => setTimeout(wake, 100));
  }
}

test("a game is kept in the browser's storage: after a reload its panel offers it, and (A) continues the board as played", async () => {
  const { page, log } = await startToTitle();
  await startHumanGame(page);
  const dark = (await judge.ask(`dark-unit ${await frame(page)}`)).split(" ").map(Number);
  await selectUnit(page, dark);
  const played = join(scratch, "played.rgb");
  copyFileSync(await frame(page), played);
  // The selection is in the storage before the page goes.
  await waitStored(page, (files) => (files["savegame.txt"] ?? "").includes(`selection ${dark[0]} ${dark[1]}\n`),
                   "the selection");
  // Only the saved game is kept: not the data linked into the program's directory.
  assert.equal(await storedText(page, "Data/title.png"), "");
  // What the storage holds beyond the directory is not put back over the page's data.
  const size = () => page.evaluate(() => FS.readFile("/Data/title.png").length);
  const dataSize = await size();
  await page.evaluate(() => new Promise((done) => {
    const opening = indexedDB.open("/corvanth");
    opening.onsuccess = () => {
      const store = opening.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
      const junk = { timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(7) };
      for (const path of ["/Data/title.png", "/corvanth/../Data/title.png", "/corvanth/Data/title.png"]) {
        store.put(junk, path);
      }
      store.transaction.oncomplete = () => { opening.result.close(); done(); };
    };
  }));
  await reloadPage(page);
  assert.equal(await size(), dataSize);
  await page.keyboard.press("Shift");
  await waitScreen(page, "panel FILE");
  await press(page, "z", `as-played ${played} FILE`);
  assert.ok(log.includes("Saved game continued."), "the log does not say the game was continued");
  assert.equal(await page.evaluate(() => document.getElementById("notice").textContent), "");
  await page.close();
});

// The browser refuses its storage from the start, or each write to it: the game plays on, and
// says so once, on the page and in the log.
const refusals = [
  ["no IndexedDB at all", () => {
    Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
  }],
  ["IndexedDB refused (private mode)", () => {
    IDBFactory.prototype.open = () => {
      throw new DOMException("The user denied permission to access the database.", "SecurityError");
    };
  }],
  ["every write refused at once (a full quota)", () => {
    IDBObjectStore.prototype.put = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
  }],
  ["every write's transaction aborted later", () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
  }],
];
for (const [what, setUp] of refusals) {
  test(`${what}: the game plays and says once that it cannot keep its games`, async () => {
    const { page, log } = await startToTitle({ setUp });
    await startHumanGame(page);
    // Tab ends the turn: the next turn's start is saved, the second try at least.
    await press(page, "Tab", "panel FILE");
    const said = log.filter((line) => line.includes("does not keep saved games"));
    assert.equal(said.length, 1, `said ${said.length} times: ${said.join(" / ")}`);
    const notice = await page.evaluate(() => document.getElementById("notice").textContent);
    assert.equal(notice, said[0]);
    await page.close();
  });
}

// Two tabs of one browser profile share its storage. Tab A reads it while tab B plays; B then
// plays on, and another tab stores a recording A never read. A's own recording must leave B's
// newer save and recording, and the file A never knew, as they are.
test("a tab opened earlier stores its own game and leaves another tab's newer files and those it never read", async () => {
  const context = await browser.createBrowserContext();
  const b = await startToTitle({ context });
  await startHumanGame(b.page);
  const recordings = (files) => Object.keys(files).filter((name) => name.startsWith("recordings/"));
  const first = await waitStored(b.page, (files) => files["savegame.txt"] && recordings(files).length === 1,
                                 "B's save and recording");
  const [bRecording] = recordings(first);
  const a = await openPage({ context });
  await a.page.keyboard.press("Shift");
  // A offers B's save; (B) goes to the title page and leaves it stored.
  await waitScreen(a.page, "panel FILE");
  await press(a.page, "x");
  await waitScreen(a.page, "title 0 FILE");
  // Tab ends B's turn: its next turn's save and a longer recording.
  await b.page.bringToFront();
  await press(b.page, "Tab", "panel FILE");
  const played = await waitStored(b.page, (files) => files["savegame.txt"] !== first["savegame.txt"] &&
                                                     files[bRecording] !== first[bRecording],
                                  "B's second turn");
  const unread = "recordings/2000-01-01_00-00-00_left.rec";
  await b.page.evaluate((path) => new Promise((done) => {
    const opening = indexedDB.open("/corvanth");
    opening.onsuccess = () => {
      const store = opening.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
      store.put({ timestamp: new Date(), mode: 0o100666, contents: new TextEncoder().encode("unread\n") },
                path);
      store.transaction.oncomplete = () => { opening.result.close(); done(); };
    };
  }), `/corvanth/${unread}`);
  await a.page.bringToFront();
  await chooseOption(a.page, 3);
  const after = await waitStored(a.page, (files) => recordings(files).some(
      (name) => name.endsWith("_playing.rec") && name !== bRecording), "A's recording");
  const kept = (files) => ({ save: files["savegame.txt"], recording: files[bRecording], unread: files[unread] });
  assert.deepEqual(kept(after), { ...kept(played), unread: "unread\n" });
  await context.close();
});

// The picture on a high-density screen and at a browser's zoom: [what, the tab's size in CSS
// pixels and its device pixel ratio as the page opens, the same after a zoom under the running
// game (or null), the scale in screen pixels then (null: none fits, the picture shrinks)].
const densities = [
  ["ratio 1.5", { width: 800, height: 600, deviceScaleFactor: 1.5 }, null, 3],
  ["ratio 2, the picture filling the tab", { width: 800, height: 600, deviceScaleFactor: 2 }, null, 5],
  ["a zoom to 125 %", { width: 800, height: 600, deviceScaleFactor: 1 },
   { width: 640, height: 480, deviceScaleFactor: 1.25 }, 2],
  ["a tab smaller than the picture", { width: 300, height: 200, deviceScaleFactor: 1 }, null, null],
];
for (const [what, opened, zoomed, scale] of densities) {
  test(`at ${what} the whole picture shows, ${scale ? `each pixel a square of ${scale} screen pixels` : "shrunk"}`, async () => {
    const { page } = await startToTitle({ viewport: opened });
    if (zoomed) await page.setViewport(zoomed);
    const tab = zoomed ?? opened;
    // The full-screen button may lie over a corner of the picture.
    await page.evaluate(() => { document.getElementById("fullscreen").style.visibility = "hidden"; });
    const placed = () => page.evaluate(() => {
      const { left, top, width, height } = document.getElementById("canvas").getBoundingClientRect();
      return { left, top, width, height, ratio: window.devicePixelRatio };
    });
    const deadline = Date.now() + screenTimeout;
    let answer = "";
    for (;;) {
      const at = await placed();
      const inside = at.left >= 0 && at.top >= 0 && at.left + at.width <= tab.width + 0.01 &&
                     at.top + at.height <= tab.height + 0.01;
      if (scale === null) {
        // As large as fits: the picture's height is the tab's.
        answer = inside && Math.abs(at.width * 3 - at.height * 4) < 0.1 && Math.abs(at.height - tab.height) < 0.1 ?
                 "ok" : `the picture is ${at.width} x ${at.height} at ${at.left}, ${at.top}`;
      } else if (at.ratio !== tab.deviceScaleFactor || Math.abs(at.width * at.ratio - 320 * scale) > 0.01 || !inside) {
        answer = `the picture is ${at.width * at.ratio} screen pixels wide at ${at.left}, ${at.top} (ratio ${at.ratio})`;
      } else {
        const shot = join(scratch, "shot.png");
        await page.screenshot({ path: shot });
        answer = await judge.ask(`shown ${scale} ${Math.round(at.left * at.ratio)} ${Math.round(at.top * at.ratio)} ${await frame(page)} ${shot}`);
      }
      if (answer === "ok") break;
      assert.ok(Date.now() < deadline, answer);
      await new Promise((wake) => setTimeout(wake, 100));
    }
    await page.close();
  });
}

// Waits until the start panel's text matches `pattern`; answers it.
async function waitStartText(page, pattern) {
  const deadline = Date.now() + screenTimeout;
  for (;;) {
    const text = await page.evaluate(() => document.getElementById("start-text").textContent);
    if (pattern.test(text)) return text;
    assert.ok(Date.now() < deadline, `the page says: ${text}`);
    await new Promise((wake) => setTimeout(wake, 100));
  }
}

// What keeps the page from starting, said in place of "Loading…": [what, how the page is opened
// (from a file, by a server without some of its files, in a browser without WebAssembly), what it
// says].
const startFailures = [
  ["opened as a file", { url: pathToFileURL(join(pageDir, "index.html")).href },
   /^This page runs only when a web server sends it/],
  ["without its .data", { missing: ["corvanth.data"] }, /the server does not have corvanth\.data\. /],
  ["without its .wasm", { missing: ["corvanth.wasm"] }, /the server does not have corvanth\.wasm\. /],
  ["without its .js", { missing: ["corvanth.js"] }, /the server does not have corvanth\.js\. /],
  ["in a browser without WebAssembly", { setUp: () => { delete window.WebAssembly; } },
   /^This browser cannot run the game: it needs WebAssembly/],
];
for (const [what, how, said] of startFailures) {
  test(`a page ${what} says what is wrong`, async () => {
    const served = how.missing ? await servePage(pageDir, how.missing) : null;
    try {
      const { page } = await openPage({ url: how.url ?? served?.address ?? address, setUp: how.setUp,
                                        ready: false });
      await waitStartText(page, said);
      await page.keyboard.press("Shift");
      assert.equal(await page.evaluate(() => document.getElementById("start").classList.contains("hidden")), false);
      await page.close();
    } finally {
      served?.server.close();
    }
  });
}

// Tab and Space are the game's while it has the focus, and the page's own on its buttons: the
// full-screen button, and the end page's.
test("Tab and Space go to the game while it has the focus, and to the page's buttons otherwise", async () => {
  const { page } = await startToTitle();
  // The end page's button has the focus: Space starts again.
  await chooseOption(page, 5);
  await endPage(page);
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), "again");
  await Promise.all([page.waitForNavigation({ timeout: screenTimeout }), page.keyboard.press("Space")]);
  await page.waitForFunction(() => window.corvanthReady === true, { timeout: screenTimeout });
  await page.keyboard.press("Shift");
  await waitScreen(page, "title 0 FILE");
  await startHumanGame(page);
  await page.evaluate(() => {
    window.corvanthKeys = [];
    window.addEventListener("keydown", (event) => window.corvanthKeys.push(event.defaultPrevented));
  });
  const prevented = () => page.evaluate(() => window.corvanthKeys.at(-1));
  // On the game: Tab ends the turn, and neither key reaches the page.
  await press(page, "Tab", "panel FILE");
  assert.equal(await prevented(), true, "Tab on the game reached the page");
  await press(page, "Space");
  assert.equal(await prevented(), true, "Space on the game reached the page");
  assert.equal(await focused(), "canvas");
  // On the full-screen button: Tab moves on, Space presses it (which gives the game its keys back).
  await page.focus("#fullscreen");
  await page.keyboard.press("Tab");
  assert.equal(await prevented(), false, "Tab on the button was blocked");
  assert.notEqual(await focused(), "fullscreen");
  await page.focus("#fullscreen");
  await page.keyboard.press("Space");
  assert.equal(await prevented(), false, "Space on the button was blocked");
  await page.waitForFunction(() => document.activeElement.id === "canvas", { timeout: screenTimeout });
  await page.close();
});
