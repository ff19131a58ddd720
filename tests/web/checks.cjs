// What the browser scripts share: a check that prints one line and counts failures, a pause, a
// wait for a condition inside the page that answers false at its time-out instead of throwing, and
// a finger's tap on a named control.
let failures = 0;
function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail === undefined ? '' : ': ' + JSON.stringify(detail)}`);
  if (!ok) failures++;
  return ok;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, timeoutMs, arg) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
    return true;
  } catch (e) {
    return false;
  }
}

/// A finger's tap on a named control, with touch events at its centre.
async function tap(page, name) {
  // Pages fade in before their controls take touches.
  await waitFor(page, (n) => window.flarewisp.target(n).reachable, 10000, name);
  const t = await page.evaluate((n) => window.flarewisp.target(n), name);
  if (!check(t.found && t.reachable, `control "${name}" can be pressed`, t)) return false;
  await page.touchscreen.touchStart(t.x, t.y);
  await sleep(80);
  await page.touchscreen.touchEnd();
  await sleep(80);
  return true;
}

module.exports = { check, sleep, waitFor, tap, failures: () => failures };
