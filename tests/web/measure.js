// The web page's two figures: the time from the start of loading to the intro's first frame on
// the canvas, from a local server (the median of several loads, each in a fresh browser context
// with nothing cached), and the page's files compressed as a web server sends them (gzip -9).
//
// Usage: node measure.js PAGE_DIR [LOADS]
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");
const { chromium } = require("playwright-core");

const pageDir = path.resolve(process.argv[2] || "build/web");
const loads = Number(process.argv[3] || 7);
const kTypes = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, "http://x").pathname.replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, name);
    if (!file.startsWith(dir) || !fs.existsSync(file)) return response.writeHead(404).end();
    response.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The share of a core the page's main thread takes on the main screen, over five seconds, as
// Chromium's own task accounting tells it.
async function idleCpu(browser, server) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => {
    if (!window.Module || !Module.quendrelFirstFrameAt) return false;
    const at = Module._quendrel_shown_page();
    return String.fromCharCode(...HEAPU8.subarray(at, at + 4000).filter((_, i) => i % 2 === 0))
      .includes("Quit-ESCAPE");
  }, null, { timeout: 20000, polling: 100 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics
    .find((metric) => metric.name === "TaskDuration").value;
  const before = await task();
  const started = Date.now();
  await page.waitForTimeout(5000);
  const share = (await task() - before) / ((Date.now() - started) / 1000) * 100;
  await page.close();
  return share;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  let total = 0;
  let compressed = 0;
  for (const name of fs.readdirSync(pageDir).sort()) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    compressed += gzipped;
    console.log(`${name.padEnd(16)} ${String(bytes.length).padStart(9)} bytes, ${String(gzipped).padStart(9)} gzip -9`);
  }
  console.log(`${"the page".padEnd(16)} ${String(total).padStart(9)} bytes, ${String(compressed).padStart(9)} gzip -9 (budget 2 MB)`);

  const server = await serve(pageDir);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const times = [];
  let idle = 0;
  try {
    for (let i = 0; i < loads; ++i) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForFunction(() => window.Module && Module.quendrelFirstFrameAt, null,
                                 { timeout: 10000, polling: 5 });
      times.push(await page.evaluate(() => Module.quendrelFirstFrameAt));
      await context.close();
    }
    idle = await idleCpu(browser, server);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`the page's main thread on the idle main screen (scroller moving): ${idle.toFixed(1)} % of a core`);
  console.log(`load to the intro's first frame: median ${median(times).toFixed(0)} ms of ${loads} ` +
              `loads (${times.map((t) => t.toFixed(0)).join(", ")}; budget 1000 ms)`);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
