// Web build measurements in headless Chromium (Debian's, software WebGL): the compressed
// download, the first frame after navigation, and frame times on the main menu and in a run,
// for a phone-sized and a desktop-sized viewport.
//   node bench/web/measure.cjs BASE_URL OUT_DIR   (bench/web/run.sh starts the service)
const fs = require('fs');
const path = require('path');
const http = require('http');
const { launchChromium } = require('../../tests/web/chromium.cjs');

const base = process.argv[2];
const outDir = process.argv[3] || '.';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function stats(values) {
  if (!values.length) return null;
  const s = [...values].sort((a, b) => a - b);
  const at = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { frames: s.length, p50: +at(0.5).toFixed(2), p99: +at(0.99).toFixed(2), max: +s[s.length - 1].toFixed(2) };
}

/// Frame work (the engine's frame) and frame intervals (the browser's pace) over `ms`.
async function frames(page, ms) {
  await page.evaluate(() => {
    window.__intervals = [];
    let last = performance.now();
    const tick = (t) => { window.__intervals.push(t - last); last = t; if (window.__intervals.length < 100000) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const before = await page.evaluate(() => window.flarewisp.frameTimes().length);
  await sleep(ms);
  const work = await page.evaluate((n) => window.flarewisp.frameTimes().slice(n), before);
  const intervals = await page.evaluate(() => window.__intervals.slice(1));
  return { work: stats(work), interval: stats(intervals) };
}

/// The bytes of what the first frame needs (the page, the game's script, code and data) as the
/// service sends them for one Accept-Encoding.
async function firstDownload(encoding) {
  const get = (url) => new Promise((done, fail) => {
    http.get(url, { headers: { 'accept-encoding': encoding } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done({ bytes: Buffer.concat(chunks), coding: res.headers['content-encoding'] || 'identity' }));
    }).on('error', fail);
  });
  const page = await get(base + '/');
  const plain = (await new Promise((done, fail) => http.get(base + '/', (res) => {
    const chunks = [];
    res.on('data', (c) => chunks.push(c));
    res.on('end', () => done(Buffer.concat(chunks).toString()));
  }).on('error', fail)));
  const files = JSON.parse((plain.match(/var FLAREWISP_FILES = (\{.*?\});/) || [null, '{}'])[1]);
  const result = { encoding, total: page.bytes.length, files: { 'index.html': page.bytes.length } };
  for (const name of ['flarewisp.js', 'flarewisp.wasm', 'flarewisp.data']) {
    const r = await get(base + '/' + (files[name] || name));
    result.files[name] = r.bytes.length;
    result.total += r.bytes.length;
  }
  return result;
}

/// A first visit (a browser context of its own: no cache, no service worker yet) or, with
/// `context` given, another visit in that context.
async function measure(browser, viewport, name, context) {
  const page = await (context || browser).newPage();
  await page.setViewport(viewport);
  let bytes = 0;
  page.on('response', async (r) => {
    const len = Number(r.headers()['content-length'] || 0);
    if (/(\/|index\.html|flarewisp\.[0-9a-f]+\.(js|wasm|data))$/.test(new URL(r.url()).pathname)) bytes += len;
  });
  await page.goto(base + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => window.flarewisp && window.flarewisp.ready(), { timeout: 30000 });
  const firstFrameMs = await page.evaluate(() => window.flarewisp.firstFrameMs());
  await sleep(500);
  const menu = await frames(page, 3000);
  const x = viewport.width / 2, y = viewport.height / 2;
  if (viewport.hasTouch) {
    await page.touchscreen.touchStart(x, y * 0.9);
    for (let i = 1; i <= 10; i++) { await page.touchscreen.touchMove(x, y * 0.9 + i * y * 0.06); await sleep(16); }
    await page.touchscreen.touchEnd();
  } else {
    await page.mouse.move(x, y * 0.9);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) { await page.mouse.move(x, y * 0.9 + i * y * 0.06); await sleep(16); }
    await page.mouse.up();
  }
  const run = await frames(page, 3000);
  const s = await page.evaluate(() => window.flarewisp.state());
  await page.close();
  return { name, viewport, screen: s.screen, downloadBytes: bytes, firstFrameMs: +firstFrameMs.toFixed(1), menu, run, runState: s.state };
}

/// The first frame after navigation on `loads` first visits (each in a fresh browser context),
/// with the page's own account of where the start went: its median and every load's figures.
async function firstFrames(browser, viewport, loads) {
  const each = [];
  for (let i = 0; i < loads; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport);
    const log = {};
    page.on('console', (m) => {
      const t = m.text();
      const main = t.match(/^flarewisp: main after (\d+) ms/);
      const built = t.match(/^flarewisp: scene built in (\d+) ms, (\d+) ms after navigation/);
      const frame = t.match(/^flarewisp: frame \d+ took (\d+) ms/);
      if (main) log.mainMs = +main[1];
      if (built) [log.sceneMs, log.sceneDoneMs] = [+built[1], +built[2]];
      if (frame && log.frameMs === undefined) log.frameMs = +frame[1];
    });
    await page.goto(base + '/', { waitUntil: 'load' });
    await page.waitForFunction(() => window.flarewisp && window.flarewisp.ready(), { timeout: 30000 });
    each.push({ firstFrameMs: Math.round(await page.evaluate(() => window.flarewisp.firstFrameMs())), ...log });
    await context.close();
  }
  const sorted = each.map((e) => e.firstFrameMs).sort((a, b) => a - b);
  return { medianMs: sorted[Math.floor(sorted.length / 2)], loads: each };
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const chromium = await launchChromium();
  const { browser } = chromium;
  const results = [];
  const downloads = [];
  const starts = [];
  try {
    for (const encoding of ['br', 'gzip', 'identity']) downloads.push(await firstDownload(encoding));
    const phone3 = { width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const phone1 = { width: 360, height: 780, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
    const desktop = { width: 1280, height: 720, deviceScaleFactor: 1 };
    const loads = Number(process.env.FLAREWISP_BENCH_LOADS || 7);
    for (const [viewport, name] of [[phone3, 'phone 360x780 @3'], [phone1, 'phone 360x780 @1'], [desktop, 'desktop 1280x720 @1']])
      starts.push({ name, ...(await firstFrames(browser, viewport, loads)) });
    for (const [viewport, name] of [[phone3, 'phone 360x780 @3'], [phone1, 'phone 360x780 @1'], [desktop, 'desktop 1280x720 @1']]) {
      const context = await browser.createBrowserContext();
      results.push(await measure(browser, viewport, name + ', first visit', context));
      await sleep(1500);  // the service worker installs
      results.push(await measure(browser, viewport, name + ', second visit', context));
      await context.close();
    }
  } finally {
    await chromium.close();
  }
  fs.writeFileSync(path.join(outDir, 'web-measurements.json'), JSON.stringify({ downloads, starts, results }, null, 2) + '\n');
  for (const d of downloads) console.log(`first download, ${d.encoding}: ${(d.total / 1e6).toFixed(3)} MB ${JSON.stringify(d.files)}`);
  for (const st of starts)
    console.log(`${st.name}: first frame median ${st.medianMs} ms over ${st.loads.length} first visits ` +
                `(${st.loads.map((l) => `${l.firstFrameMs} [main ${l.mainMs}, scene ${l.sceneMs}, frame ${l.frameMs}]`).join(', ')})`);
  for (const r of results)
    console.log(`${r.name}: screen ${r.screen.join('x')}, download ${(r.downloadBytes / 1e6).toFixed(2)} MB, first frame ${r.firstFrameMs} ms, ` +
                `menu work p50/p99 ${r.menu.work.p50}/${r.menu.work.p99} ms (interval p99 ${r.menu.interval.p99}), ` +
                `run work p50/p99 ${r.run.work.p50}/${r.run.work.p99} ms (interval p99 ${r.run.interval.p99}) [${r.runState}]`);
})();
