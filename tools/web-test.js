// Plays the web build in Debian's chromium, headless, driven through the DevTools protocol over
// a pipe (node's built-ins only): waits for play, drags a tray piece with the mouse and one with
// a finger, checks the state through the page's test hook, reloads and finds the same game.
//   node tools/web-test.js [WEB_DIR] [OUT_DIR]
// Writes OUT_DIR/after-drag.png and OUT_DIR/after-reload.png and prints the figures.
"use strict";
const { spawn } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve } = require("./web-serve.js");

const WEB_DIR = path.resolve(process.argv[2] || "build/web");
const OUT_DIR = path.resolve(process.argv[3] || "build/web-test");
const STEP_TIMEOUT_MS = 60000; // generous: a loaded CI machine, a cold browser
const VIEW = { width: 450, height: 800, deviceScaleFactor: 2 };

function fail(message) {
  console.error(`web-test: FAILED: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

function findChromium() {
  for (const candidate of ["/usr/bin/chromium", "/usr/bin/chromium-browser"])
    if (fs.existsSync(candidate)) return candidate;
  fail("chromium is not installed (apt-get install chromium)");
}

// The DevTools protocol over --remote-debugging-pipe: JSON messages ended by a NUL byte, the
// browser reading fd 3 and writing fd 4.
class Browser {
  constructor(profile) {
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.log = [];
    this.proc = spawn(
      findChromium(),
      [
        "--headless=new",
        "--remote-debugging-pipe",
        `--user-data-dir=${profile}`,
        "--no-sandbox",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-gpu-sandbox",
        "--enable-unsafe-swiftshader",
        "--use-angle=swiftshader",
        "--autoplay-policy=user-gesture-required",
        "about:blank",
      ],
      { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] }
    );
    this.proc.stderr.on("data", (d) => this.log.push(String(d)));
    this.exited = new Promise((resolve) => this.proc.on("exit", resolve));
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end = buffer.indexOf(0); end >= 0; end = buffer.indexOf(0)) {
        const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  dispatch(message) {
    if (message.id && this.pending.has(message.id)) {
      const { resolve, reject, method } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + "\0");
    return withTimeout(
      new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method })),
      STEP_TIMEOUT_MS,
      `no answer to ${method}`
    );
  }

  async close() {
    try {
      await withTimeout(this.send("Browser.close"), 5000, "Browser.close");
    } catch (e) {
      this.proc.kill("SIGKILL");
    }
    await withTimeout(this.exited, 10000, "chromium did not exit").catch(() => this.proc.kill("SIGKILL"));
  }
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s: ${what}`)), ms);
    }),
  ]);
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled")
        this.console.push(m.params.args.map((a) => a.value ?? a.description).join(" "));
      if (m.method === "Runtime.exceptionThrown")
        this.console.push("exception: " + JSON.stringify(m.params.exceptionDetails.exception?.description));
    });
  }
  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }
  async eval(expression) {
    const result = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error(`page: ${expression}: ${details.exception?.description || details.text}`);
    }
    return result.result.value;
  }
  async state() {
    const text = await this.eval(
      "typeof Module !== 'undefined' && Module.calledRun && Module._tolm_test_state ? Module.ccall('tolm_test_state', 'string') : 'null'"
    );
    return JSON.parse(text);
  }
  // Polls until `check(state)` holds; the game's own frames decide, never a fixed sleep.
  async waitFor(what, check, ms = STEP_TIMEOUT_MS) {
    const until = Date.now() + ms;
    let last = null;
    while (Date.now() < until) {
      last = await this.state().catch(() => null);
      if (last && check(last)) return last;
      await delay(50);
    }
    fs.writeFileSync(path.join(OUT_DIR, "console.log"), this.console.join("\n") + "\n");
    fail(`${what}: not reached within ${ms / 1000} s; last state ${JSON.stringify(last)}\n` +
         `page console (all of it in ${OUT_DIR}/console.log):\n  ${this.console.slice(-30).join("\n  ")}`);
  }
  async waitFrames(count) {
    const now = await this.waitFor("a running game", (s) => typeof s.frame === "number");
    return this.waitFor(`${count} more frames`, (s) => s.frame >= now.frame + count);
  }
  async shot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }
  // Game screen pixels (720 wide, from the top left) to page pixels: the canvas fills the
  // viewport and the game letterboxes its 720 x 1280 screen inside it.
  toPage(x, y) {
    const scale = Math.min(VIEW.width / 720, VIEW.height / 1280);
    const left = (VIEW.width - 720 * scale) / 2;
    const top = (VIEW.height - 1280 * scale) / 2;
    return { x: left + x * scale, y: top + y * scale };
  }
  async mouse(type, x, y) {
    const p = this.toPage(x, y);
    await this.send("Input.dispatchMouseEvent", {
      type, x: p.x, y: p.y, button: "left", buttons: type === "mouseReleased" ? 0 : 1, clickCount: 1,
    });
  }
  async touch(type, x, y) {
    const p = this.toPage(x, y);
    await this.send("Input.dispatchTouchEvent", {
      type, touchPoints: type === "touchEnd" ? [] : [{ x: p.x, y: p.y, id: 1 }],
    });
  }
  // A drag as a player makes it: press, move in steps over several frames, rest, let go.
  async drag(kind, from, to) {
    const [down, move, up] = kind === "mouse"
      ? ["mousePressed", "mouseMoved", "mouseReleased"] : ["touchStart", "touchMove", "touchEnd"];
    const send = (type, x, y) => (kind === "mouse" ? this.mouse(type, x, y) : this.touch(type, x, y));
    // A real mouse arrives over the piece before it presses (SDL takes the press's position from it).
    if (kind === "mouse") await send(move, from.x, from.y);
    await send(down, from.x, from.y);
    await this.waitFrames(2);
    const steps = 20;
    for (let i = 1; i <= steps; ++i) {
      await send(move, from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
      await this.waitFrames(1);
    }
    await this.waitFrames(20); // the piece rests over its cells before the release
    await send(up, to.x, to.y);
  }
}

// The frame log of the test build: "wall-seconds work-ms drawn present-ms" per frame (the present
// time is left out here).
async function frameLog(page) {
  const text = await page.eval(
    "(() => { try { return new TextDecoder().decode(Module.FS.readFile('/tmp/frames.log')); } catch (e) { return ''; } })()"
  );
  // The last line may still be in the writer's buffer, half written: only whole lines count.
  const lines = text.split("\n");
  lines.pop();
  return lines.map((line) => line.split(" ")).filter((f) => f.length >= 3)
    .map(([wall, work, drawn]) => ({ wall: Number(wall), work: Number(work), drawn: drawn === "1" }));
}

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function sameGame(a, b) {
  const pick = (s) => JSON.stringify({ score: s.score, highScore: s.highScore, grid: s.grid, tray: s.tray });
  return pick(a) === pick(b);
}

async function main() {
  for (const file of ["index.html", "index.js", "index.wasm", "index.data"])
    if (!fs.existsSync(path.join(WEB_DIR, file))) fail(`${WEB_DIR}/${file} is missing: run make web`);
  fs.mkdirSync(OUT_DIR, { recursive: true });
  // Documents for the game's HTTP client: a configuration, one over the 256 KiB cap, a missing one.
  const documentBody = fs.readFileSync(path.resolve(__dirname, "../assets/remote_config.json"));
  const bigBody = Buffer.alloc(300 * 1024, 0x20);
  const server = await serve(WEB_DIR, 0, {
    "/test/config.json": (req, res) => res.writeHead(200, { "Content-Type": "application/json" }).end(documentBody),
    "/test/big.json": (req, res) => res.writeHead(200, { "Content-Type": "application/json" }).end(bigBody),
  });
  const url = `http://127.0.0.1:${server.address().port}/index.html?seed=1`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tolm-web-test-"));
  const browser = new Browser(profile);
  const figures = {};
  try {
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(browser, sessionId);
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { ...VIEW, mobile: false });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });

    // A returning player who has seen the tutorial: the store the page finds on its origin
    // (written as the game keeps it), so the first tray is free play.
    await page.send("Page.navigate", { url: `http://127.0.0.1:${server.address().port}/no-page` });
    await page.eval(`localStorage.setItem("tolm-file:/data/prefs.json",
      '{"version":1,"int":{"prefs_shown_tutorial":1},"float":{},"string":{}}'); 1`);
    await page.send("Page.navigate", { url });
    const playing = (s) =>
      s.state === "Playing" && !s.tutorial && s.tray.every((slot) => slot === null || slot.canMove);
    const first = await page.waitFor("the game in play", playing);
    const origin = await page.eval("performance.timeOrigin");
    const bootLog = await frameLog(page);
    if (!bootLog.length) fail("the page wrote no frame log");
    figures.firstFrameMs = bootLog[0].wall * 1000 - origin;
    figures.playingAtFrame = first.frame;
    const canvas = await page.eval(
      "(() => { const c = document.getElementById('canvas'); return [c.width, c.height, c.clientWidth, c.clientHeight, devicePixelRatio]; })()"
    );
    figures.canvas = canvas;
    if (canvas[0] !== VIEW.width * VIEW.deviceScaleFactor || canvas[1] !== VIEW.height * VIEW.deviceScaleFactor)
      fail(`the canvas is ${canvas[0]} x ${canvas[1]} pixels, not the page at its pixel ratio`);
    const md5 = await page.eval("Module.ccall('tolm_test_md5', 'string', ['string'], ['abc'])");
    if (md5 !== "900150983cd24fb0d6963f7d28e17f72") fail(`MD5 of "abc" is ${md5}`);

    // Downloads go through the browser's fetch with the configuration's limits.
    const base = `http://127.0.0.1:${server.address().port}`;
    const fetched = async (url, maxBytes = 0) => {
      await page.eval(`Module.ccall('tolm_test_fetch', null, ['string', 'number'], [${JSON.stringify(url)}, ${maxBytes}])`);
      const until = Date.now() + STEP_TIMEOUT_MS;
      while (Date.now() < until) {
        const result = await page.eval("Module.ccall('tolm_test_fetch_result', 'string')");
        if (result) return result;
        await delay(50);
      }
      fail(`the download of ${url} never finished`);
    };
    const expectedDocument = `ok ${documentBody.length} ${crypto.createHash("md5").update(documentBody).digest("hex")}`;
    const downloads = [
      [`${base}/test/config.json`, 0, (r) => r === expectedDocument],
      [`${base}/test/big.json`, 0, (r) => r.startsWith("error") && r.includes("larger than 262144")],
      [`${base}/test/missing.json`, 0, (r) => r === "error the server answered with status 404"],
      [`file:///assets/remote_config.json`, 0, (r) => r === "error only http and https downloads are allowed"],
    ];
    figures.downloads = [];
    for (const [address, cap, check] of downloads) {
      const result = await fetched(address, cap);
      if (!check(result)) fail(`download of ${address}: ${result}`);
      figures.downloads.push(`${address.replace(base, "")}: ${result}`);
    }

    await page.waitFrames(60); // the tray's entrance has finished
    // Headless chromium lets sound run before any gesture; the page is tested as a browser that
    // holds it back sees it: the context is suspended, and the first press must let it run.
    const audioState = () =>
      page.eval("(() => { const s = Module.SDL2; return s && s.audioContext ? s.audioContext.state : 'none'; })()");
    figures.audioAtLoad = await audioState();
    if (figures.audioAtLoad !== "none") await page.eval("Module.SDL2.audioContext.suspend().then(() => 1)");
    figures.audioBefore = await audioState();
    const before = await page.state();
    const logStart = (await frameLog(page)).length;
    // The mouse takes the middle piece to the board's upper left, a finger the left piece to
    // its lower right: far apart, so both fit on the empty board (the seed deals the same tray).
    await page.drag("mouse", { x: 360, y: 1100 }, { x: 240, y: 520 });
    figures.audio = await audioState();
    if (figures.audioBefore === "suspended" && figures.audio !== "running")
      fail(`the sound is ${figures.audio} after the first press`);
    const afterMouse = await page.waitFor("the mouse drop placed", (s) => s.placedBlockCount === before.placedBlockCount + 1);
    await page.waitFrames(30);
    await page.drag("touch", { x: 180, y: 1100 }, { x: 520, y: 720 });
    const dragLog = (await frameLog(page)).slice(logStart);
    const afterTouch = await page.waitFor("the finger drop placed", (s) => s.placedBlockCount === afterMouse.placedBlockCount + 1);
    const settled = await page.waitFor("the pieces settled", (s) => s.frame >= afterTouch.frame + 60 && playing(s));
    if (settled.grid.length === 0 || settled.score <= before.score) fail(`nothing on the board after the drops: ${JSON.stringify(settled)}`);
    await page.shot(path.join(OUT_DIR, "after-drag.png"));

    const intervals = [];
    for (let i = 1; i < dragLog.length; ++i) intervals.push((dragLog[i].wall - dragLog[i - 1].wall) * 1000);
    const work = dragLog.map((f) => f.work);
    figures.dragFrames = dragLog.length;
    figures.dragIntervalMs = { median: percentile(intervals, 50), p95: percentile(intervals, 95), max: Math.max(...intervals) };
    figures.dragWorkMs = { median: percentile(work, 50), p95: percentile(work, 95), max: Math.max(...work) };

    // A tab switched away: the game saves inside the page's visibilitychange event, so the store
    // holds the game before the handler returns (a closing tab gives no later chance).
    const hidden = await page.eval(`(() => {
      const key = "tolm-file:/data/prefs.json";
      const before = localStorage.getItem(key);
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
      const after = localStorage.getItem(key);
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event("visibilitychange"));
      return { before, after };
    })()`);
    const boardIn = (text) => (text ? JSON.parse(text).string?.prefs_board_saved_data || "" : "");
    if (!boardIn(hidden.after) || boardIn(hidden.after) === boardIn(hidden.before))
      fail(`hiding the tab did not store the board: before ${boardIn(hidden.before)}, after ${boardIn(hidden.after)}`);
    figures.hiddenSave = `${boardIn(hidden.before).length} -> ${boardIn(hidden.after).length} characters of board`;
    await page.waitFrames(30);

    // A reload hides the page first: the game saves in that event, and the next page loads it.
    const saved = await page.state();
    await page.send("Page.reload", { ignoreCache: false });
    const restored = await page.waitFor("the restored game in play", (s) => s.frame > 0 && playing(s));
    await page.waitFrames(60);
    const again = await page.state();
    if (!sameGame(saved, again))
      fail(`the reloaded game differs:\n before ${JSON.stringify(saved)}\n after  ${JSON.stringify(again)}\n` +
           `page console:\n  ${page.console.slice(-30).join("\n  ")}`);
    figures.restoredAtFrame = restored.frame;
    await page.shot(path.join(OUT_DIR, "after-reload.png"));
    const stored = await page.eval("Object.keys(localStorage).filter((k) => k.startsWith('tolm-file:')).sort()");
    figures.storedFiles = stored;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const wasm = fs.statSync(path.join(WEB_DIR, "index.wasm")).size;
  const data = fs.statSync(path.join(WEB_DIR, "index.data")).size;
  const js = fs.statSync(path.join(WEB_DIR, "index.js")).size;
  console.log("web-test: passed");
  console.log(`  first game frame ${figures.firstFrameMs.toFixed(0)} ms after navigation; in play at frame ${figures.playingAtFrame}`);
  console.log(`  canvas ${figures.canvas[0]}x${figures.canvas[1]} pixels for a ${figures.canvas[2]}x${figures.canvas[3]} page at ratio ${figures.canvas[4]}`);
  console.log(`  while dragging: ${figures.dragFrames} frames, interval median ${figures.dragIntervalMs.median.toFixed(1)} ms, ` +
              `p95 ${figures.dragIntervalMs.p95.toFixed(1)} ms, max ${figures.dragIntervalMs.max.toFixed(1)} ms; ` +
              `work median ${figures.dragWorkMs.median.toFixed(2)} ms, p95 ${figures.dragWorkMs.p95.toFixed(2)} ms, max ${figures.dragWorkMs.max.toFixed(2)} ms`);
  console.log(`  sizes: wasm ${wasm} B, script ${js} B, packaged files ${data} B`);
  console.log(`  browser storage after the reload: ${figures.storedFiles.join(", ")}`);
  console.log(`  downloads: ${figures.downloads.join("; ")}`);
  console.log(`  sound: ${figures.audioAtLoad} at load, ${figures.audioBefore} before the first press, ${figures.audio} after it`);
  console.log(`  hidden tab: stored inside the event, ${figures.hiddenSave}`);
  console.log(`  screenshots: ${OUT_DIR}/after-drag.png, ${OUT_DIR}/after-reload.png`);
}

const overall = setTimeout(() => {
  console.error("web-test: FAILED: the whole test took longer than 5 minutes");
  process.exit(1);
}, 5 * 60 * 1000);
main()
  .catch((err) => {
    if (!process.exitCode) console.error(`web-test: FAILED: ${err.message}`);
    process.exitCode = 1;
  })
  .finally(() => clearTimeout(overall));
