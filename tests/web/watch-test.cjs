// Watching a leader's run in the browser: a service that verifies scores (started here, serving
// the web build) keeps the run of a player's best; the page shows a play mark on that row, a tap
// plays the run on the canvas, read-only, to the score the service computed, and a tap during a
// second watch leaves it back to the board.
//   node tests/web/watch-test.cjs BASE_URL OUT_DIR   (BASE_URL is not used: the test has its own service)
// Writes OUT_DIR/watch.png; exits non-zero on a failed check.
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { check, sleep, waitFor, tap, failures } = require('./checks.cjs');
const { launchChromium } = require('./chromium.cjs');

const root = path.resolve(__dirname, '../..');
const outDir = process.argv[3] || '.';
const serverBinary = process.env.FLAREWISP_SERVER || path.join(root, 'build/release/server/flarewisp-server');
const simBinary = process.env.FLAREWISP_SIM || path.join(root, 'build/release/app/flarewisp-sim');
const phone = { width: 360, height: 780, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

const state = (page) => page.evaluate(() => window.flarewisp.state());

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

async function post(url, fields) {
  const reply = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams(fields).toString(),
  });
  return { status: reply.status, body: await reply.json() };
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'flarewisp-watch-test-'));
  let server = null;
  let chromium = null;
  try {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    server = spawn(serverBinary, ['--listen', `127.0.0.1:${port}`, '--social-sandbox', '--web-root', path.join(root, 'build/web'),
      '--db', `sqlite:${work}/leaderboard.sqlite3`, '--scores', 'verified', '--token-secret-file', `${work}/token-secret`],
    { stdio: ['ignore', 'ignore', 'ignore'] });
    let up = false;
    for (let i = 0; i < 100 && !up; i++) {
      try { up = (await fetch(base + '/healthz')).ok; } catch (e) { await sleep(100); }
    }
    if (!check(up, 'the verifying service starts')) return;

    // A run of the simulator's bot, uploaded as the game uploads its best.
    const run = path.join(work, 'run.fwrr');
    execFileSync(simBinary, ['--bot', '--seed', '2', '--seconds', '12', '--record-run', run], { stdio: 'ignore' });
    const login = await post(base + '/graph/sandbox/login', { name: 'Runner' });
    const record = fs.readFileSync(run).toString('base64url');
    const insert = await post(base + '/flare_wisp/api/insert.php', {
      userID: login.body.userID, userName: 'Runner', bestScore: '1', gamesPlayed: '1',
      accessToken: login.body.accessToken, run: record,
    });
    const score = insert.body.data && insert.body.data.bestScore;
    if (!check(insert.status === 200 && score > 1, 'the service takes the run and stores the score it reaches', insert)) return;

    chromium = await launchChromium(['--autoplay-policy=user-gesture-required']);
    const page = await chromium.browser.newPage();
    await page.setViewport(phone);
    await page.goto(base + '/', { waitUntil: 'load' });
    check(await waitFor(page, () => window.flarewisp && window.flarewisp.ready(), 30000), 'the page draws its first frame');
    if (!(await tap(page, 'leaderboards') && await tap(page, 'login') && await tap(page, 'user-ada'))) return;
    const marked = await waitFor(page, () => (window.flarewisp.state().leaderboard || []).some((r) => r.hasRun), 20000);
    let s = await state(page);
    check(marked && s.leaderboard.filter((r) => r.hasRun).length === 1 && s.leaderboard.find((r) => r.hasRun).name === 'Runner',
      'only the row of the player with a kept run shows a play mark', s.leaderboard);
    if (!marked) return;

    // Watched to its end: the run plays at its own pace, then the board is back.
    if (!(await tap(page, 'Play Mark'))) return;
    check(await waitFor(page, () => window.flarewisp.state().watching, 10000), 'a tap on the play mark plays the run');
    s = await state(page);
    const w = s.watching || {};
    check(w.player === 'Runner' && w.score === score && w.seconds > 10 && w.seconds < 14,
      'while it plays, the page tells whose run is watched, its score and its length', w);
    check(w.label && w.label.headline === 'Watching Runner' && w.label.details.startsWith(`${score} points`) &&
      w.label.hint === 'Tap to leave', 'a label over the run says whose it is, what it reached and how to leave', w.label);
    await sleep(3000);
    await page.screenshot({ path: path.join(outDir, 'watch.png') });
    s = await state(page);
    check(s.watching && s.watching.played > 2 && s.watching.label.headline === 'Watching Runner',
      'the label stays while the run plays', s.watching);
    const hintGone = await waitFor(page, () => { const v = window.flarewisp.state().watching; return !v || v.label.hint === null; }, 10000);
    check(hintGone, 'the hint to leave fades after the first seconds');
    const ended = await waitFor(page, () => !window.flarewisp.state().watching, 40000);
    s = await state(page);
    check(ended && s.watching === null && s.watchedScore === score, 'the watch ends and the page stops describing it, with the score the service computed',
      { watching: s.watching, watchedScore: s.watchedScore, score });
    check(s.leaderboard.length > 0, 'the board is shown again after the watch');

    // Left early with a tap: the touch leaves, it does not play.
    if (!(await tap(page, 'Play Mark'))) return;
    check(await waitFor(page, () => window.flarewisp.state().watching, 10000), 'the run can be watched again');
    await sleep(1500);
    await page.touchscreen.touchStart(180, 400);
    await sleep(60);
    await page.touchscreen.touchEnd();
    check(await waitFor(page, () => !window.flarewisp.state().watching, 5000), 'a tap during a watch leaves it');
    s = await state(page);
    check(s.leaderboard.length > 0 && s.state === 'NotStarted', 'left early, the board is back and no run of the player started', { state: s.state });
  } finally {
    if (chromium) await chromium.close();
    if (server) server.kill();
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(failures() > 0 ? 1 : 0);
  }
})();
