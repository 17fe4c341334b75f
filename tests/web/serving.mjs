// What the browser tests and the browser benchmark share: the page's folder served as any static
// server serves it, and frames.py, which judges the canvas's pixels with the end-to-end tests'
// own checks.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { createInterface } from "node:readline";

const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};

// Serves pageDir on 127.0.0.1, on a port of its own, as if the files named in `missing` were not
// there; resolves with the server and its address.
export function servePage(pageDir, missing = []) {
  return new Promise((done) => {
    const server = createServer((request, response) => {
      const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
      const file = join(pageDir, path === "/" ? "index.html" : path);
      try {
        if (missing.includes(path.slice(1))) throw new Error("left out");
        const body = readFileSync(file);
        response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
        response.end(body);
      } catch {
        response.writeHead(404);
        response.end();
      }
    });
    server.listen(0, "127.0.0.1",
                  () => done({ server, address: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// frames.py, started once: one request a line, one answer a line. `ready` resolves with its
// first line once it has loaded the pictures.
export function startJudge(source) {
  // Debian's Python, which has PIL (python3-pil), whatever else is first on the path.
  const child = spawn("/usr/bin/python3", [join(source, "tests", "web", "frames.py"), source],
                      { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const ask = (request) => new Promise((answer) => {
    waiting.push(answer);
    child.stdin.write(request + "\n");
  });
  const ready = new Promise((answer) => waiting.push(answer));
  return { child, ask, ready };
}

// Debian's chromium, headless, its profile in profileDir, with sound allowed without a real
// gesture (keys come through the protocol).
export function launchChromium(puppeteer, profileDir) {
  return puppeteer.launch({
    executablePath: process.env.CORVANTH_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run",
           `--user-data-dir=${profileDir}`, "--autoplay-policy=no-user-gesture-required"],
  });
}

// Presses key on the page and holds it until `until()` resolves, or, without it, until the game
// has woken twice from its rests and so has polled since the key went down (or has ended, and the
// page shows so). Releasing a key clears the action its press set: a press that came and went
// between two polls, as a short one does on a busy machine, would be lost. A panel closes on the
// release, so its next screen is waited for after the press, not during it.
export async function holdKey(page, key, until = null, timeout = 60_000) {
  const woken = await page.evaluate(() => Module.corvanthWakes ?? 0);
  await page.keyboard.down(key);
  try {
    if (until !== null) {
      await until();
    } else {
      await page.waitForFunction(
          (n) => (Module.corvanthWakes ?? 0) >= n + 2 ||
                 !document.getElementById("end").classList.contains("hidden"),
          { timeout }, woken);
    }
  } finally {
    await page.keyboard.up(key);
  }
}
