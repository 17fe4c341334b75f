// The browser program's figures (scripts/bench-web builds what it needs and starts this):
//   node bench/web.mjs --page BUILD_WEB --native CORVANTH [--runs N] [--seconds S]
// Debian's chromium, headless, driven by puppeteer-core from tests/web's lock file, the page
// served from 127.0.0.1 as the browser tests serve it; the screens are judged by the browser
// tests' own checks (tests/web/frames.py). It measures and prints; nothing fails on speed.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync,
         writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

import { holdKey, launchChromium, servePage, startJudge } from "../tests/web/serving.mjs";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(source, "tests", "web", "package.json"));
const puppeteerModule = await import(pathToFileURL(require.resolve("puppeteer-core")).href);
const puppeteer = puppeteerModule.default?.launch ? puppeteerModule.default : puppeteerModule;

const options = { page: join(source, "build", "web"), native: join(source, "build", "bench", "corvanth"),
                  runs: 7, seconds: 10 };
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, "");
  if (!(name in options)) throw new Error(`unknown option ${process.argv[i]}`);
  options[name] = typeof options[name] === "number" ? Number(process.argv[i + 1]) : resolve(process.argv[i + 1]);
}
// Generous: a busy two-core machine.
const screenTimeout = 120_000;
const scratch = mkdtempSync(join(tmpdir(), "corvanth-bench-web-"));
const sleep = (ms) => new Promise((wake) => setTimeout(wake, ms));

// --- Figures -------------------------------------------------------------------------------

const median = (values) => {
  const a = [...values].sort((x, y) => x - y);
  return a.length % 2 ? a[(a.length - 1) / 2] : (a[a.length / 2 - 1] + a[a.length / 2]) / 2;
};
const spread = (values, digits) =>
  `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)} - ${Math.max(...values).toFixed(digits)})`;
const pad = (text, width) => String(text).padEnd(width);

// --- The page, served as the browser tests serve it -----------------------------------------

const { server, address } = await servePage(options.page);
const judge = startJudge(source);
const ask = judge.ask;
await judge.ready;

const browser = await launchChromium(puppeteer, join(scratch, "profile"));

// Put in place before the page's scripts: the clock at 42 s (the seed of the catalogue's
// board-42), the moment the runtime is ready and the first key, and every frame handed to the
// canvas (its time, the time putImageData took, and a sparse hash of its pixels, which tells the
// title page's first frame).
function pageHooks() {
  Date.now = () => 42000;
  const bench = { ready: null, key: null, frames: [] };
  window.corvanthBench = bench;
  let ready = false;
  Object.defineProperty(window, "corvanthReady", {
    get: () => ready,
    set: (value) => { ready = value; if (value && bench.ready === null) bench.ready = performance.now(); },
  });
  window.addEventListener("keydown", () => { if (bench.key === null) bench.key = performance.now(); }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.corvanthPut = put;
  window.corvanthHash = (data) => {
    let h = 2166136261;
    for (let i = 0; i < data.length; i += 61) h = Math.imul(h ^ data[i], 16777619);
    return h >>> 0;
  };
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const start = performance.now();
    put.call(this, image, ...rest);
    const end = performance.now();
    bench.frames.push([start, end - start, window.corvanthHash(image.data)]);
  };
}

async function canvasFile(page) {
  const rgb = await page.evaluate(() => {
    const data = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 320, 240).data;
    let text = "";
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(text);
  });
  const file = join(scratch, "frame.rgb");
  writeFileSync(file, Buffer.from(rgb, "base64"));
  return file;
}

// Polls the canvas until frames.py answers "ok" (or, with `not`, anything else).
async function waitScreen(page, request, { not = false } = {}) {
  const deadline = Date.now() + screenTimeout;
  for (;;) {
    const answer = await ask(request.replace("FILE", await canvasFile(page)));
    if ((answer === "ok") !== not) return;
    if (Date.now() > deadline) throw new Error(`no ${not ? "end of " : ""}${request.split(" ")[0]} screen: ${answer}`);
    await sleep(100);
  }
}

function press(page, key) {
  return holdKey(page, key, null, screenTimeout);
}

async function openPage(context, width, height) {
  const page = await context.newPage();
  await page.setViewport({ width, height });
  await page.evaluateOnNewDocument(pageHooks);
  await page.goto(address, { waitUntil: "load" });
  await page.waitForFunction(() => window.corvanthReady === true, { timeout: screenTimeout, polling: 5 });
  await page.keyboard.press("Shift");
  await waitScreen(page, "title 0 FILE");
  return page;
}

// From the title page's option 0: (B) until the option shows, then (A).
async function chooseOption(page, option) {
  for (let shown = 1; shown <= option; ++shown) {
    await press(page, "x");
    await waitScreen(page, `title ${shown} FILE`);
  }
  await press(page, "z");
}

// --- Processor time, from /proc ---------------------------------------------------------------

// Nanoseconds on a processor, every thread of the process.
function cpuNs(pid) {
  let total = 0;
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    }
  } catch {
    // The process ended between the listing and the reading.
  }
  return total;
}

// The browser's processes: the one puppeteer started and all its descendants, with their types.
function browserProcesses() {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // Gone.
    }
  }
  const root = browser.process().pid;
  const found = [{ pid: root, type: "browser" }];
  for (let i = 0; i < found.length; ++i) {
    for (const [pid, parent] of parents) {
      if (parent !== found[i].pid) continue;
      let type = "other";
      try {
        const match = readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/--type=([a-z-]+)/);
        if (match) type = match[1];
      } catch {
        // Gone.
      }
      found.push({ pid, type });
    }
  }
  return found;
}

// The counters read at one moment: the browser's renderers and all its processes, and whatever
// native processes are given.
function readCounters(native) {
  const processes = browserProcesses();
  const sum = (list) => list.reduce((s, p) => s + cpuNs(p.pid), 0);
  const counters = { renderer: sum(processes.filter((p) => p.type === "renderer")), browser: sum(processes) };
  for (const [name, pid] of Object.entries(native)) counters[name] = cpuNs(pid);
  counters.time = process.hrtime.bigint();
  return counters;
}

// One-second samples of processor seconds per wall second, for each counter.
async function sampleRates(seconds, native = {}) {
  const rates = {};
  let before = readCounters(native);
  for (let i = 0; i < seconds; ++i) {
    await sleep(1000);
    const after = readCounters(native);
    const wall = Number(after.time - before.time);
    for (const name of Object.keys(after)) {
      if (name === "time") continue;
      (rates[name] ??= []).push((after[name] - before[name]) / wall);
    }
    before = after;
  }
  return rates;
}

// --- The Linux program under its own Xvfb ---------------------------------------------------

function startNative() {
  const work = join(scratch, "native");
  mkdirSync(join(work, "run"), { recursive: true });
  symlinkSync(join(source, "Data"), join(work, "run", "Data"));
  const displayFile = join(work, "display");
  writeFileSync(displayFile, "");
  const xvfb = spawn("sh", ["-c", `exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"${displayFile}"`],
                     { stdio: "ignore" });
  return { work, xvfb, displayFile };
}

async function nativeToTitle(native) {
  for (let i = 0; i < 100 && readFileSync(native.displayFile, "utf8").trim() === ""; ++i) await sleep(100);
  native.env = { ...process.env, DISPLAY: `:${readFileSync(native.displayFile, "utf8").trim()}`,
                 SDL_AUDIODRIVER: "dummy" };
  delete native.env.SDL_VIDEODRIVER;
  native.game = spawn(options.native, [], { cwd: join(native.work, "run"), env: native.env, stdio: "ignore" });
  native.log = join(native.work, "run", "logfile.txt");
  const deadline = Date.now() + screenTimeout;
  while (!nativeLog(native).includes("startup_game done")) {
    if (Date.now() > deadline) throw new Error("the Linux program did not start");
    await sleep(100);
  }
  const window = execFileSync("xdotool", ["search", "--sync", "--pid", String(native.game.pid)],
                              { env: native.env, encoding: "utf8" }).split("\n")[0];
  try {
    execFileSync("xdotool", ["windowfocus", window], { env: native.env, stdio: "ignore" });
  } catch {
    // Without a window manager the window may have the focus already.
  }
  await sleep(1000);
}

function nativeLog(native) {
  try {
    return readFileSync(native.log, "utf8");
  } catch {
    return "";
  }
}

// The white of the panel inside the banner, at (85, 85) of the window at scale 1.
function nativePanelShown(native) {
  const pixel = execFileSync("sh", ["-c", "xwd -root -silent | convert xwd:- -crop 1x1+85+85 txt:- | tail -n 1"],
                             { env: native.env, encoding: "utf8" });
  return pixel.includes("(248,252,248)");
}

async function nativePress(native, key) {
  execFileSync("xdotool", ["keydown", key], { env: native.env });
  await sleep(300);
  execFileSync("xdotool", ["keyup", key], { env: native.env });
  await sleep(1000);
}

async function stopNative(native) {
  native.game?.kill("SIGTERM");
  await new Promise((done) => (native.game && native.game.exitCode === null ? native.game.on("exit", done) : done()));
  native.xvfb.kill("SIGTERM");
}

// --- The figures ------------------------------------------------------------------------------

function downloadSizes() {
  console.log("\nThe download (gzip: level 6, as a web server compresses on the fly)");
  console.log(`  ${pad("file", 16)} ${pad("bytes", 12)} gzip`);
  let raw = 0, packed = 0;
  for (const name of ["corvanth.wasm", "corvanth.js", "corvanth.data", "index.html"]) {
    const body = readFileSync(join(options.page, name));
    const gz = gzipSync(body, { level: 6 }).length;
    raw += body.length;
    packed += gz;
    console.log(`  ${pad(name, 16)} ${pad(body.length.toLocaleString("en"), 12)} ${gz.toLocaleString("en")}`);
  }
  console.log(`  ${pad("together", 16)} ${pad(raw.toLocaleString("en"), 12)} ${packed.toLocaleString("en")}`);
}

async function startUp() {
  const ready = [], keyToTitle = [], total = [];
  for (let run = 0; run < options.runs; ++run) {
    // A fresh profile's context each time: nothing cached, the wasm compiled anew.
    const context = await browser.createBrowserContext();
    const page = await openPage(context, 800, 600);
    const bench = await page.evaluate(() => {
      const data = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 320, 240).data;
      return { ...window.corvanthBench, shown: window.corvanthHash(data) };
    });
    const title = bench.frames.find((f) => f[2] === bench.shown);
    if (!title) throw new Error("the title page's frame was not seen being drawn");
    ready.push(bench.ready);
    keyToTitle.push(title[0] - bench.key);
    total.push(bench.ready + (title[0] - bench.key));
    await context.close();
  }
  console.log(`\nOpening the page to the title page, headless chromium, a fresh context each time, ${options.runs} runs`);
  console.log("  (the page asks for a key or a click, for sound; the key is pressed as soon as it asks)");
  console.log(`  ${pad("figure", 52)} median (min - max), ms`);
  console.log(`  ${pad("opening to \"Press a key\" (fetch, compile, data)", 52)} ${spread(ready, 0)}`);
  console.log(`  ${pad("key to the title page's first frame", 52)} ${spread(keyToTitle, 0)}`);
  console.log(`  ${pad("opening to the title page, the key at once", 52)} ${spread(total, 0)}`);
}

async function waiting() {
  const native = startNative();
  const context = await browser.createBrowserContext();
  let page;
  const rows = [];
  try {
    // A full-HD tab: the picture at scale 4.
    page = await openPage(context, 1920, 1080);
    await nativeToTitle(native);
    const pids = { native: native.game.pid, xvfb: native.xvfb.pid };
    await sleep(2000);
    rows.push(["title page", await sampleRates(options.seconds, pids),
               nativeLog(native).includes("New game started.") ? "(native not on the title page!)" : ""]);

    // Option 0: the Dark a human, against the computer; the first banner, then the board.
    await press(page, "z");
    await waitScreen(page, "panel FILE");
    await press(page, "z");
    await waitScreen(page, "panel FILE", { not: true });
    await waitScreen(page, "board 42 FILE");
    await nativePress(native, "z");
    const bannerSeen = nativePanelShown(native);
    await nativePress(native, "z");
    const remark = bannerSeen && !nativePanelShown(native) ? "" : "(native not on the board!)";
    await sleep(2000);
    rows.push(["board, the Dark to move", await sampleRates(options.seconds, pids), remark]);
  } finally {
    await page?.close();
    await context.close();
    await stopNative(native);
  }
  console.log(`\nWaiting for a person: processor seconds per second, medians of ${options.seconds} one-second samples taken`);
  console.log("in the same seconds for the browser (a 1920 x 1080 tab: scale 4; Web Audio playing) and the Linux");
  console.log("program (release build, its own Xvfb 640 x 480 x 24, x11 video, dummy audio: the mixer mixes)");
  console.log(`  ${pad("state", 26)} ${pad("renderer (range)", 26)} ${pad("all chromium", 14)} ${pad("Linux (range)", 26)} ${pad("its Xvfb", 9)} renderer / Linux`);
  for (const [state, r, remark] of rows) {
    console.log(`  ${pad(state, 26)} ${pad(spread(r.renderer, 4), 26)} ${pad(median(r.browser).toFixed(4), 14)} ` +
                `${pad(spread(r.native, 4), 26)} ${pad(median(r.xvfb).toFixed(4), 9)} ` +
                `${(median(r.renderer) / median(r.native)).toFixed(2)} ${remark}`);
  }
}

// A frame presented, at the tab's two sizes: SDL 2's own present (the 320 x 240 surface's 32-bit
// pixels copied into the canvas's image with the alpha set, then putImageData), done by the page
// at every animation frame for a fixed count, one pixel changed each time so that every frame is
// new to the compositor too; the game waits on its title page meanwhile. The processor time of
// the renderer and of all chromium's processes (the compositor's scaling of the canvas included)
// per frame, above their rate on the title page in the same tab.
const framesPerRun = 300;
function presentFrames(count) {
  return new Promise((done) => {
    const context = document.getElementById("canvas").getContext("2d");
    const image = context.createImageData(320, 240);
    const pixels = new Int32Array(320 * 240);
    const data32 = new Int32Array(image.data.buffer);
    const data8 = new Uint8Array(image.data.buffer);
    let shown = 0, spent = 0;
    const step = () => {
      const start = performance.now();
      pixels[shown % pixels.length] ^= 0x00ffffff;
      data32.set(pixels);
      for (let i = 3; i < data8.length; i += 4) data8[i] = 0xff;
      window.corvanthPut.call(context, image, 0, 0);
      spent += performance.now() - start;
      if (++shown < count) requestAnimationFrame(step);
      else done(spent / count);
    };
    requestAnimationFrame(step);
  });
}

async function frameCost() {
  const rows = [];
  for (const [width, height, label] of [[320, 240, "320 x 240 (scale 1)"], [1920, 1080, "1920 x 1080 (scale 4)"]]) {
    const context = await browser.createBrowserContext();
    try {
      const page = await openPage(context, width, height);
      await sleep(2000);
      const idle = await sampleRates(options.seconds);
      const costs = { renderer: [], browser: [], script: [], rate: [] };
      for (let run = 0; run < options.runs; ++run) {
        const before = readCounters({});
        const script = await page.evaluate(presentFrames, framesPerRun);
        const after = readCounters({});
        const wall = Number(after.time - before.time);
        for (const name of ["renderer", "browser"]) {
          costs[name].push((after[name] - before[name] - median(idle[name]) * wall) / 1e6 / framesPerRun);
        }
        costs.script.push(script);
        costs.rate.push(framesPerRun * 1e9 / wall);
      }
      rows.push([label, costs]);
      await page.close();
    } finally {
      await context.close();
    }
  }
  console.log(`\nA frame presented as SDL 2 presents it (copy, alpha, putImageData), ${framesPerRun} frames at the`);
  console.log(`animation frame rate, ${options.runs} runs: processor ms per frame above the title page's rate`);
  console.log(`  ${pad("tab", 24)} ${pad("frames/s", 9)} ${pad("renderer", 22)} ${pad("all chromium", 22)} the present on the page's thread`);
  for (const [label, c] of rows) {
    console.log(`  ${pad(label, 24)} ${pad(median(c.rate).toFixed(1), 9)} ${pad(spread(c.renderer, 3), 22)} ` +
                `${pad(spread(c.browser, 3), 22)} ${spread(c.script, 3)}`);
  }
}

try {
  downloadSizes();
  await startUp();
  await waiting();
  await frameCost();
} finally {
  await browser.close();
  judge.child.kill();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
