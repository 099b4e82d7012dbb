// The web page in headless Chromium: it loads to the intro and the main screen, its canvas holds
// exactly the window display's picture of the page it shows, keys and the mouse reach the
// program, a play sounds the file's samples through Web Audio, S saves into drive C: and the
// page offers the file for download, the user's files reach the drive, and the end is shown.
//
// Usage: node page_test.js PAGE_DIR RENDER_PAGE QUENDREL SAMPLES_DIR OUT_DIR
//   RENDER_PAGE  the native renderer of a shown page (reference/render_page.cpp)
//   QUENDREL     the native binary, whose --audio wav: output is the play's reference
//   OUT_DIR      where the test leaves its picture of the page (web-page.png)
// The browser is Debian's chromium, or the one CHROMIUM names.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const [pageDir, renderPage, quendrel, samplesDir, outDir] = process.argv.slice(2);
const kColumns = 80;
const kWait = 20000;  // ms: the longest any step may take on a loaded machine

const kTypes = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};

// The page's files, as `python3 -m http.server` serves them, on a port of its own.
function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/+/, "");
    const file = path.join(dir, name || "index.html");
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The page the canvas shows: its cells, cursor and blink phases, as bytes.
async function shownPage(page) {
  return Buffer.from(await page.evaluate(() => {
    if (!window.Module || !Module.quendrelFirstFrameAt) return new Array(4007).fill(0);
    const at = Module._quendrel_shown_page();
    return Array.from(HEAPU8.subarray(at, at + 4007));
  }));
}

function rowText(shown, row) {
  let text = "";
  for (let column = 0; column < kColumns; ++column) {
    text += String.fromCharCode(shown[(row * kColumns + column) * 2]);
  }
  return text;
}

function screenText(shown) {
  const rows = [];
  for (let row = 0; row < 25; ++row) rows.push(rowText(shown, row));
  return rows.join("\n");
}

async function waitForText(page, text, what) {
  const deadline = Date.now() + kWait;
  let shown = "";
  while (Date.now() < deadline) {
    shown = screenText(await shownPage(page));
    if (shown.includes(text)) return;
    await page.waitForTimeout(20);
  }
  assert.fail(`${what}: "${text}" never shown; the page showed:\n${shown}`);
}

async function waitForGone(page, text, what) {
  const deadline = Date.now() + kWait;
  while (Date.now() < deadline) {
    if (!screenText(await shownPage(page)).includes(text)) return;
    await page.waitForTimeout(20);
  }
  assert.fail(`${what}: "${text}" still shown`);
}

// The canvas and the page it shows, taken in one go between two of the program's frames.
async function canvasAndPage(page) {
  const taken = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const at = Module._quendrel_shown_page();
    return { pixels: Array.from(pixels), shown: Array.from(HEAPU8.subarray(at, at + 4007)) };
  });
  return { pixels: Buffer.from(taken.pixels), shown: Buffer.from(taken.shown) };
}

function windowPicture(shown, scratch) {
  const shownFile = path.join(scratch, "shown.bin");
  const rgbaFile = path.join(scratch, "window.rgba");
  fs.writeFileSync(shownFile, shown);
  execFileSync(renderPage, [shownFile, rgbaFile]);
  return fs.readFileSync(rgbaFile);
}

// Every dot of the canvas is the window renderer's dot for the page the canvas shows.
async function expectWindowsPicture(page, scratch) {
  const { pixels, shown } = await canvasAndPage(page);
  const expected = windowPicture(shown, scratch);
  assert.equal(pixels.length, expected.length);
  let differing = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels.compare(expected, i, i + 4, i, i + 4) !== 0) ++differing;
  }
  assert.equal(differing, 0, `${differing} dots differ from the window's picture`);
}

// The samples of a WAV file the native binary wrote: 16-bit frames after a 44-byte header.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  const channels = bytes.readUInt16LE(22);
  const rate = bytes.readUInt32LE(24);
  const samples = [];
  for (let at = 44; at + 1 < bytes.length; at += 2) samples.push(bytes.readInt16LE(at));
  return { channels, rate, samples };
}

// What the page's recorder captured, interleaved as the WAV file holds it, from its first sound.
function capturedSamples(blocks, channels) {
  const samples = [];
  for (const block of blocks) {
    for (let i = 0; i < block.channels[0].length; ++i) {
      for (let c = 0; c < channels; ++c) samples.push(Math.round(block.channels[c][i] * 32768));
    }
  }
  return samples;
}

async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    console.log(`not ok - ${name}`);
    throw error;
  }
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-web-"));
  const server = await serve(path.resolve(pageDir));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1000, height: 520 },
                                               acceptDownloads: true });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    const url = `http://127.0.0.1:${server.address().port}/`;

    await check("the page loads to the intro, drawn as the window draws it", async () => {
      await page.goto(url);
      await waitForText(page, "Q U E N D R E L", "the intro");
      await expectWindowsPicture(page, scratch);
      assert.deepEqual(problems, []);
    });

    await check("the main screen comes after the intro", async () => {
      await waitForText(page, "Quit-ESCAPE", "the main screen");
    });

    await check("the canvas holds the window display's picture of the main screen", async () => {
      await expectWindowsPicture(page, scratch);
      fs.mkdirSync(outDir, { recursive: true });
      await page.screenshot({ path: path.join(outDir, "web-page.png") });
    });

    await check("keys reach the program: Tab (the picker, drawn as the window draws it), the arrows, Enter", async () => {
      await page.keyboard.press("Tab");
      await waitForText(page, "C:\\*.voc", "the file picker");
      await expectWindowsPicture(page, scratch);
      for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
      await waitForText(page, "C:\\STEREO.VOC", "the picked file's name");
    });

    await check("+ and - reach the program: the speed goes up and back", async () => {
      const speed = async () => /Speed (\d+)/.exec(screenText(await shownPage(page)))[1];
      const before = Number(await speed());
      await page.keyboard.press("+");
      await waitForText(page, `Speed ${before + 100}`, "the speed after +");
      await page.keyboard.press("-");
      await waitForText(page, `Speed ${before}`, "the speed after -");
    });

    await check("a play sounds the file's samples through Web Audio", async () => {
      const reference = path.join(scratch, "stereo.wav");
      execFileSync(quendrel, ["--audio", `wav:${reference}`, path.join(samplesDir, "STEREO.VOC")],
                   { stdio: "ignore" });
      const expected = wavSamples(reference);
      await page.evaluate(() => { Module.quendrelAudio.capture = []; });
      await page.keyboard.press("Enter");
      const firstSound = expected.samples.findIndex((sample) => sample !== 0);
      let captured = [];
      const deadline = Date.now() + kWait;
      for (;;) {
        const blocks = await page.evaluate(() => Module.quendrelAudio.capture);
        const rates = new Set(blocks.map((block) => block.rate));
        captured = capturedSamples(blocks, expected.channels);
        const start = captured.findIndex((sample) => sample !== 0);
        if (start >= 0 && captured.length - start >= expected.samples.length - firstSound) {
          assert.deepEqual([...rates], [expected.rate], "the context runs at the play's rate");
          const heard = captured.slice(start - firstSound, start - firstSound + expected.samples.length);
          const differing = heard.filter((sample, i) => sample !== expected.samples[i]).length;
          const first = heard.findIndex((sample, i) => sample !== expected.samples[i]);
          assert.equal(differing, 0,
                       `${differing} of ${expected.samples.length} samples differ, the first at ` +
                       `${first}: ${heard.slice(first, first + 6)} against ` +
                       `${expected.samples.slice(first, first + 6)}`);
          break;
        }
        assert.ok(Date.now() < deadline, `only ${captured.length} samples captured`);
        await page.waitForTimeout(100);
      }
      await page.evaluate(() => { Module.quendrelAudio.capture = null; });
    });

    await check("S saves into drive C: and the page offers the file for download", async () => {
      await page.keyboard.press("s");
      await page.keyboard.type("SAVED");
      await page.keyboard.press("Enter");
      const link = page.getByText("Download SAVED.voc");
      await link.waitFor({ timeout: kWait });
      const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
      const file = path.join(scratch, "downloaded.voc");
      await download.saveAs(file);
      const saved = fs.readFileSync(file);
      const original = fs.readFileSync(path.join(samplesDir, "STEREO.VOC"));
      assert.equal(download.suggestedFilename(), "SAVED.voc");
      assert.equal(saved.length, original.length);
      // The save writes the rate byte the program holds; the rest is the file as it was picked.
      for (let i = 0; i < saved.length; ++i) if (i !== 30) assert.equal(saved[i], original[i], `byte ${i}`);
    });

    await check("files the user chooses or drops land on drive C:", async () => {
      const mine = path.join(scratch, "my tone.voc");
      fs.copyFileSync(path.join(samplesDir, "LOOPTONE.VOC"), mine);
      await page.locator("#files").setInputFiles(mine);
      await page.locator("#status", { hasText: "my tone.voc" }).waitFor({ timeout: kWait });
      await page.evaluate((bytes) => {
        const files = new DataTransfer();
        files.items.add(new File([new Uint8Array(bytes)], "DROPPED.VOC"));
        document.dispatchEvent(new DragEvent("drop", { dataTransfer: files }));
      }, [...fs.readFileSync(path.join(samplesDir, "LOOPTONE.VOC"))]);
      await page.locator("#status", { hasText: "DROPPED.VOC" }).waitFor({ timeout: kWait });
      await page.keyboard.press("Tab");
      await waitForText(page, "MYTONE~1.VOC", "the chosen file in the picker");
      await waitForText(page, "DROPPED.VOC", "the dropped file in the picker");
    });

    await check("the mouse: a right click closes the picker, a left click picks", async () => {
      const box = await page.locator("#screen").boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: "right" });
      await waitForGone(page, "C:\\*.voc", "the picker after a right click");
      await page.keyboard.press("Tab");
      await waitForText(page, "C:\\*.voc", "the file picker");
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await waitForText(page, "C:\\ADPCM4.VOC", "the first file, picked by a left click");
    });

    await check("Escape ends the program, and the page shows its end", async () => {
      await page.locator("#screen").focus();
      await page.keyboard.press("Escape");
      await page.locator("#ending", { hasText: "Quendrel has ended." }).waitFor({ timeout: kWait });
      assert.deepEqual(problems, []);
    });

    await check("a browser whose Web Audio runs at its own rate alone: the card resamples to it",
                async () => {
      const own = await browser.newContext({ viewport: { width: 1000, height: 520 } });
      await own.addInitScript(() => {
        const Context = window.AudioContext;
        window.AudioContext = function () { return new Context({ sampleRate: 48000 }); };
      });
      const other = await own.newPage();
      await other.goto(url);
      await waitForText(other, "Quit-ESCAPE", "the main screen");
      await other.keyboard.press("Tab");
      await waitForText(other, "C:\\*.voc", "the file picker");
      await other.keyboard.press("Enter");
      await waitForText(other, "C:\\ADPCM4.VOC", "the picked file's name");
      await other.evaluate(() => { Module.quendrelAudio.capture = []; });
      await other.keyboard.press("Enter");
      await other.waitForFunction(() => Module.quendrelAudio.capture.some(
        (block) => block.rate === 48000 && block.channels[0].some((sample) => sample !== 0)),
                                  null, { timeout: kWait });
      assert.match(await other.title(), /only at 48000 Hz/);
      await own.close();
    });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
