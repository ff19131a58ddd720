// The web build in a real browser: headless Chromium (Debian's) over the DevTools protocol loads
// the page from a local flarewisp-server and plays it with real touch events.
//   node tests/web/browser-test.cjs BASE_URL OUT_DIR
// Writes OUT_DIR/menu.png, login-dialog.png, leaderboard.png, wide.png and measurements.json; exits non-zero
// on the first failed check.
const fs = require('fs');
const path = require('path');
const { check, sleep, waitFor, tap, failures } = require('./checks.cjs');
const { launchChromium } = require('./chromium.cjs');

const base = process.argv[2];
const outDir = process.argv[3] || '.';
// A phone held upright: 9:19.5 at three device pixels per CSS pixel.
const phone = { width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true };


const state = (page) => page.evaluate(() => window.flarewisp.state());

/// A throw as a player makes it: finger down, pulled back down the screen, released.
async function swipe(page, fromX, fromY, toX, toY) {
  await page.touchscreen.touchStart(fromX, fromY);
  const steps = 10;
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(fromX + ((toX - fromX) * i) / steps, fromY + ((toY - fromY) * i) / steps);
    await sleep(16);
  }
  await sleep(50);
  await page.touchscreen.touchEnd();
}

async function load(page) {
  const started = Date.now();
  await page.goto(base + '/', { waitUntil: 'load' });
  const drawn = await waitFor(page, () => window.flarewisp && window.flarewisp.ready(), 30000);
  check(drawn, 'the page draws its first frame', { waitedMs: Date.now() - started });
  return drawn ? page.evaluate(() => window.flarewisp.firstFrameMs()) : null;
}

/// The kept record of the best run in the page's data folder (IndexedDB-backed): its path, size
/// and a checksum of its bytes, or null.
const keptRecord = (page) => page.evaluate(() => {
  const find = (dir) => {
    for (const name of Module.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const p = dir + '/' + name;
      if (Module.FS.isDir(Module.FS.stat(p).mode)) {
        const found = find(p);
        if (found) return found;
      } else if (name === 'best-run.fwrr') {
        return p;
      }
    }
    return null;
  };
  const file = find('/libsdl');
  if (!file) return null;
  const bytes = Module.FS.readFile(file);
  let sum = 0;
  for (const b of bytes) sum = (sum * 31 + b) >>> 0;
  return { file, size: bytes.length, sum };
});

function percentile(values, p) {
  if (!values.length) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const chromium = await launchChromium(['--autoplay-policy=user-gesture-required']);
  const { browser } = chromium;
  const measurements = {};
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.setViewport(phone);

    // First frame: the main menu, on the whole phone screen at the device's pixels.
    measurements.firstFrameMs = await load(page);
    if (measurements.firstFrameMs === null) throw new Error('no first frame');
    let s = await state(page);
    check(s.state === 'NotStarted', 'the game waits on its main menu', s.state);
    check(s.screen[0] === phone.width * phone.deviceScaleFactor && s.screen[1] === phone.height * phone.deviceScaleFactor,
          'the screen is the whole viewport at the device pixel ratio', s.screen);
    await page.screenshot({ path: path.join(outDir, 'menu.png') });
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, document.documentElement.scrollHeight <= window.innerHeight]);
    check(scrolled[0] === 0 && scrolled[1] === 0 && scrolled[2], 'the page does not scroll', scrolled);

    // A swipe down the screen throws the light up and starts the run; the touch lets sound start.
    const audioState = () => page.evaluate(() => (window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    const audioBefore = await audioState();
    const cx = phone.width / 2;
    await swipe(page, cx, phone.height * 0.45, cx, phone.height * 0.75);
    const playing = await waitFor(page, () => ['Playing', 'Dead'].includes(window.flarewisp.state().state), 5000);
    check(playing, 'a swipe with touch events starts the run', (await state(page)).state);
    await waitFor(page, () => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running', 3000);
    const audioAfter = await audioState();
    // Whether sound may start before a touch is the browser's rule (headless Chromium allows it).
    check(audioAfter === 'running', 'after the first touch the sound plays', { before: audioBefore, after: audioAfter });

    // Another tab in front hides the page: the game's time stands still until it shows again.
    const hiddenAt = (await state(page)).time;
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(1500);
    const hidden = await page.evaluate(() => document.hidden);
    await page.bringToFront();
    await other.close();
    await sleep(200);
    const shownAt = (await state(page)).time;
    if (hidden) check(shownAt - hiddenAt < 0.5, 'a hidden page stands the game still', { hiddenAt, shownAt });
    else console.log('note: this browser did not hide the page behind another tab; pause not checked');

    // Frame times while playing (the work of a frame, not the display's pace).
    await sleep(3000);
    const times = await page.evaluate(() => window.flarewisp.frameTimes());
    const recent = times.slice(-180);
    measurements.frameMs = { frames: recent.length, p50: percentile(recent, 50), p99: percentile(recent, 99) };

    // Left alone, the light falls behind the climbing camera and the run ends.
    const dead = await waitFor(page, () => window.flarewisp.state().state === 'Dead', 60000);
    s = await state(page);
    check(dead && s.highScore > 0 && s.gamesPlayed === 1, 'the run ends with a best score', s);
    const saved = { highScore: s.highScore, coins: s.coins, gamesPlayed: s.gamesPlayed };
    const record = await keptRecord(page);
    check(record && record.size > 0, 'the run that set the best is kept in the data folder', record);
    // At once, not on the next periodic copy: a tab may be closed right after the run.
    const stored = await waitFor(page, () => window.flarewisp.storedCopies() > 0 && !window.flarewisp.storing(), 2000);
    check(stored, 'what was written is copied to IndexedDB');

    // A reload starts from what was stored.
    await load(page);
    s = await state(page);
    // The store keeps whole points.
    check(s.highScore === Math.trunc(saved.highScore) && s.coins === saved.coins && s.gamesPlayed === saved.gamesPlayed,
          'after a reload the best score, coins and games played are the stored ones', { saved, now: s });
    const reloaded = await keptRecord(page);
    check(record && reloaded && reloaded.size === record.size && reloaded.sum === record.sum,
          'and the record of the best run is the one kept before', { before: record, after: reloaded });

    // The leaderboard: log in through the sandbox and see the top ten.
    if (await tap(page, 'leaderboards') && await tap(page, 'login')) {
      const dialog = await waitFor(page, () => window.flarewisp.target('user-ada').reachable, 5000);
      if (dialog) await page.screenshot({ path: path.join(outDir, 'login-dialog.png') });
      if (check(dialog, 'the login dialog offers the sandbox accounts') && await tap(page, 'user-ada')) {
        const rows = await waitFor(page, () => {
          const st = window.flarewisp.state();
          return st.loggedIn && st.leaderboard.length === 10 && st.leaderboard.every((r) => r.name);
        }, 20000);
        s = await state(page);
        check(rows, 'logged in, the leaderboard shows the top ten', { loggedIn: s.loggedIn, userName: s.userName, rows: s.leaderboard.length });
        // Pictures arrive after the rows.
        await sleep(1500);
      }
    }
    await page.screenshot({ path: path.join(outDir, 'leaderboard.png') });

    // A desktop browser's wide window (the page loads again without touch): a 9:16 area as tall
    // as the window with bars beside it, and the mouse as the first finger.
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    await waitFor(page, () => window.flarewisp && window.flarewisp.ready(), 30000);
    const fitted = await waitFor(page, () => { const sc = window.flarewisp.state().screen || []; return sc[0] === 405 && sc[1] === 720; }, 5000);
    check(fitted, 'a wide viewport gets a 9:16 area as tall as it', (await state(page)).screen);
    const click = async (name) => {
      await waitFor(page, (n) => window.flarewisp.target(n).reachable, 5000, name);
      const t = await page.evaluate((n) => window.flarewisp.target(n), name);
      if (!check(t.found && t.reachable, `control "${name}" can be clicked`, t)) return false;
      await page.mouse.click(t.x, t.y, { delay: 80 });
      return true;
    };
    if (await click('leaderboards')) {
      const opened = await waitFor(page, () => (window.flarewisp.state().leaderboard || []).length === 10, 10000);
      check(opened, 'a mouse click opens the leaderboard (the mouse is finger 0)');
      await sleep(1000);  // the page's fade-in
      await page.screenshot({ path: path.join(outDir, 'wide.png') });
      if (await click('close')) {
        const closed = await waitFor(page, () => window.flarewisp.target('leaderboards').reachable, 5000);
        check(closed, 'and another closes it');
      }
    }
    check(errors.length === 0, 'the page raised no errors', errors);
  } catch (e) {
    check(false, 'the browser test ran to its end', e.message);
  } finally {
    await chromium.close();
  }
  fs.writeFileSync(path.join(outDir, 'measurements.json'), JSON.stringify(measurements, null, 2) + '\n');
  console.log('measurements: ' + JSON.stringify(measurements));
  process.exit(failures() ? 1 : 0);
})();
