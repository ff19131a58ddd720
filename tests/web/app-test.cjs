// The web build as a phone user meets it: an installable app (the manifest the browser reads, its
// icons, the service worker), the first screen at every phone size from 360×640 to 430×932 with
// the hint clear of the light, a newer version that takes over on the next start (a plain reload
// of the only page open included) and never under a running page, and a second visit with no
// network at all.
//   node tests/web/app-test.cjs BASE_URL OUT_DIR
// Needs FLAREWISP_TEST_SERVER_PID and FLAREWISP_TEST_WEB_ROOT (tests/web/run.sh sets them): a newer
// version is laid over the served folder while a page runs, and the service is stopped for the
// visit without a network, so this script runs last. Writes OUT_DIR/phone-WxH.png and offline.png.
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { check, sleep, waitFor, failures } = require('./checks.cjs');
const { launchChromium } = require('./chromium.cjs');

const base = process.argv[2];
const outDir = process.argv[3] || '.';
const serverPid = Number(process.env.FLAREWISP_TEST_SERVER_PID || 0);
const webRoot = process.env.FLAREWISP_TEST_WEB_ROOT || '';
// Portrait phones, small to tall: 9:16, 9:16, 9:19.5, 9:20, 9:19.5.
const phones = [[360, 640], [375, 667], [390, 844], [412, 915], [430, 932]];


async function open(browser, width, height) {
  const page = await browser.newPage();
  const errors = [];
  const log = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.text().startsWith('flarewisp:')) log.push(m.text()); });
  await page.setViewport({ width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(base + '/', { waitUntil: 'load' });
  const drawn = await waitFor(page, () => window.flarewisp && window.flarewisp.ready(), 30000);
  return { page, errors, drawn, log };
}

/// What the service workers print, for the account of a failed check.
function workerLog(browser) {
  const lines = [];
  const follow = async (target) => {
    if (target.type() !== 'service_worker') return;
    const worker = await target.worker().catch(() => null);
    if (worker) worker.on('console', (m) => lines.push(m.text()));
  };
  browser.on('targetcreated', follow);
  for (const target of browser.targets()) follow(target);
  return lines;
}

/// Lays a newer version over the served folder: its page carries the mark `name`, and its service
/// worker names another version (and so installs beside the running one). Compressed copies are
/// written too, as the service prefers them.
function serveNewerVersion(root, name) {
  const write = (name, text) => {
    fs.writeFileSync(path.join(root, name), text);
    for (const [suffix, pack] of [['.gz', zlib.gzipSync], ['.br', zlib.brotliCompressSync]])
      if (fs.existsSync(path.join(root, name + suffix))) fs.writeFileSync(path.join(root, name + suffix), pack(Buffer.from(text)));
  };
  const page = fs.readFileSync(path.join(root, 'index.html'), 'utf8');
  const mark = `<meta name="flarewisp-test-version" content="${name}">`;
  const marked = /<meta name="flarewisp-test-version"[^>]*>/;
  write('index.html', marked.test(page) ? page.replace(marked, mark) : page.replace('<head>', '<head>\n' + mark));
  const worker = fs.readFileSync(path.join(root, 'sw.js'), 'utf8');
  const newer = worker.replace(/const VERSION = '([0-9a-f]+)[^']*';/, `const VERSION = '$1-${name}';`);
  write('sw.js', newer);
  return newer !== worker;
}

/// Which version a page runs, by its page's mark.
const pageVersion = (page) => page.evaluate(() => {
  const mark = document.querySelector('meta[name="flarewisp-test-version"]');
  return mark ? mark.content : 'first';
});

/// Has the page's registration look for a newer version; true once one has installed and waits
/// (its worker's state is "installed"), false if it fails to or takes longer than 20 s.
const newerWaits = (page) => page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => new Promise((done) => {
  const waits = () => !!r.waiting && r.waiting.state === 'installed';
  const follow = (worker) => {
    if (!worker) return;
    worker.addEventListener('statechange', () => {
      if (waits()) done(true);
      else if (worker.state === 'redundant') done(false);
    });
  };
  r.addEventListener('updatefound', () => follow(r.installing));
  setTimeout(() => done(waits()), 20000);
  r.update().then(() => {
    if (waits()) done(true);
    else follow(r.installing);
  }, () => done(false));
})));

/// The light's ring and the hint's rectangle overlap (screen pixels, bottom-left origin).
function hintUnderLight(layout) {
  if (!layout || !layout.light || !layout.hint) return null;
  const [x, y, r] = layout.light;
  const [x0, y0, x1, y1] = layout.hint;
  return x0 < x + r && x1 > x - r && y0 < y + r && y1 > y - r;
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const chromium = await launchChromium();
  const { browser } = chromium;
  const workers = workerLog(browser);
  try {
    // Installable: the manifest as the browser reads it, and its icons as pictures.
    const first = await open(browser, 390, 844);
    check(first.drawn, 'the page draws its first frame');
    const { page } = first;
    const client = await page.target().createCDPSession();
    const read = await client.send('Page.getAppManifest');
    check(read.url.endsWith('/manifest.webmanifest') && read.errors.length === 0 && read.data,
          'the browser reads the page\'s manifest without errors', { url: read.url, errors: read.errors });
    const manifest = JSON.parse(read.data || '{}');
    check(manifest.name === 'Flare Wisp' && manifest.short_name === 'Flare Wisp', 'it names the game', manifest.name);
    check(['standalone', 'fullscreen'].includes(manifest.display) && manifest.orientation === 'portrait',
          'it opens as an app of its own, upright', { display: manifest.display, orientation: manifest.orientation });
    check(/^#[0-9a-f]{6}$/i.test(manifest.theme_color || '') && /^#[0-9a-f]{6}$/i.test(manifest.background_color || ''),
          'it has theme and background colours', { theme: manifest.theme_color, background: manifest.background_color });
    for (const size of [192, 512]) {
      const icon = (manifest.icons || []).find((i) => i.sizes === `${size}x${size}`);
      if (!check(icon && icon.type === 'image/png', `it lists a ${size} px PNG icon`)) continue;
      const src = new URL(icon.src, read.url).href;
      const loaded = await page.evaluate((s) => new Promise((done) => {
        const img = new Image();
        img.onload = () => done([img.naturalWidth, img.naturalHeight]);
        img.onerror = () => done(null);
        img.src = s;
      }), src);
      check(loaded && loaded[0] === size && loaded[1] === size, `the ${size} px icon loads at its size`, loaded);
    }
    const worker = await waitFor(page, () => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active)), 20000);
    const active = await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active));
    check(worker && active, 'its service worker is active after the first visit');
    const installability = await client.send('Page.getInstallabilityErrors').catch(() => null);
    if (installability) {
      check(installability.installabilityErrors.length === 0, 'the browser finds nothing that keeps it from installing',
            installability.installabilityErrors.map((e) => e.errorId));
    }
    const later = await page.evaluate(() => Module.flarewispLater);
    check(later === true, 'what the first frame did not need (the stand-in font) arrives after it');
    await page.close();

    // The first screen at every phone size: the hint stays clear of the light's ring.
    for (const [w, h] of phones) {
      const shot = await open(browser, w, h);
      if (!check(shot.drawn, `${w}x${h}: the first frame is drawn`)) continue;
      await sleep(600);  // the menu's fade-in
      const s = await shot.page.evaluate(() => window.flarewisp.state());
      await shot.page.screenshot({ path: path.join(outDir, `phone-${w}x${h}.png`) });
      check(s.state === 'NotStarted' && hintUnderLight(s.layout) === false, `${w}x${h}: the hint is not under the light`,
            s.layout);
      check(shot.errors.length === 0, `${w}x${h}: no page errors`, shot.errors);
      await shot.page.close();
    }

    // An update takes effect on the next start, never under a running page: with a newer version
    // served, the page that runs keeps the one it started with, what it fetches included; once
    // no page of the old version is open, the next start is the newer one.
    if (check(webRoot !== '', 'the served folder is known', webRoot)) {
      const running = await open(browser, 390, 844);
      check(running.drawn, 'a page of the first version runs');
      const controlled = await waitFor(running.page, () => !!navigator.serviceWorker.controller, 10000);
      check(controlled, 'and its service worker serves it');
      await running.page.evaluate(() => { window.flarewispStartedBefore = true; });
      const timeBefore = (await running.page.evaluate(() => window.flarewisp.state())).time;
      check(serveNewerVersion(webRoot, 'newer'), 'a newer version is served');
      check(await newerWaits(running.page), 'the newer version installs beside the running one and waits');
      await sleep(500);
      const kept = await running.page.evaluate(() => fetch('./').then((r) => r.text()).then((page) => ({
        same: !!window.flarewispStartedBefore,
        fetchedMark: page.includes('flarewisp-test-version'),
        time: window.flarewisp.state().time,
      })));
      check(kept.same && (await pageVersion(running.page)) === 'first' && !kept.fetchedMark && kept.time > timeBefore,
            'the running page goes on with the first version, and its fetches get that version too', kept);
      check(running.errors.length === 0, 'no page errors while the newer version installs', running.errors);
      await running.page.close();

      // The waiting version takes over once the last page of the old one is gone, or at the next
      // start if that comes first.
      const next = await open(browser, 390, 844);
      check(next.drawn, 'the next start draws its first frame');
      check((await pageVersion(next.page)) === 'newer', 'the next start is the newer version', await pageVersion(next.page));
      const versions = await next.page.evaluate(() => caches.keys());
      check(versions.length === 1 && versions[0].endsWith('-newer'), 'and only the newer version is kept', versions);

      // A start while another page of the running version is open (perhaps in a run) keeps that
      // version; a plain reload of the only page open is a start with nothing running, and takes
      // the waiting one.
      check(serveNewerVersion(webRoot, 'newest'), 'a version newer still is served');
      check(await newerWaits(next.page), 'it installs beside the running one and waits');
      const beside = await open(browser, 390, 844);
      const besideVersion = await pageVersion(beside.page);
      check(beside.drawn && besideVersion === 'newer', 'a second page started beside the running one plays the running version',
            besideVersion);
      check(beside.errors.length === 0, 'no page errors on the second page', beside.errors);
      await beside.page.close();
      await next.page.reload({ waitUntil: 'load' });
      const reloaded = await waitFor(next.page, () => window.flarewisp && window.flarewisp.ready(), 30000);
      const reloadedVersion = await pageVersion(next.page);
      check(reloaded && reloadedVersion === 'newest', 'a reload of the only page open starts the waiting version',
            reloadedVersion === 'newest' ? reloadedVersion : { reloadedVersion, page: next.log, workers: workers.slice() });
      const afterReload = await next.page.evaluate(() => caches.keys());
      check(afterReload.length === 1 && afterReload[0].endsWith('-newest'), 'and only that version is kept', afterReload);
      const served = await next.page.evaluate(() => fetch('./').then((r) => r.text()).then((t) => t.includes('content="newest"')));
      check(served, 'and its worker serves the page', served);
      check(next.errors.length === 0, 'no page errors while it takes over', next.errors);
      await next.page.close();
    }

    // A second visit with no network: the service is gone, the worker serves this version.
    if (check(serverPid > 0, 'the service can be stopped for the visit without a network', serverPid)) {
      process.kill(serverPid, 'SIGTERM');
      let down = false;
      for (let i = 0; i < 100 && !down; i++) {
        down = await fetch(base + '/healthz').then(() => false, () => true);
        if (!down) await sleep(100);
      }
      check(down, 'the service has stopped');
      const offline = await open(browser, 390, 844);
      check(offline.drawn, 'with no network a second visit draws the game');
      if (offline.drawn) {
        const s = await offline.page.evaluate(() => window.flarewisp.state());
        check(s.state === 'NotStarted', 'and waits on its main menu', s.state);
        await sleep(600);
        await offline.page.screenshot({ path: path.join(outDir, 'offline.png') });
      }
      await offline.page.close();
    }
  } catch (e) {
    check(false, 'the app test ran to its end', e.message);
  } finally {
    await chromium.close();
  }
  process.exit(failures() ? 1 : 0);
})();
