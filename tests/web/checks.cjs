// What the browser scripts share: a check that prints one line and counts failures, a pause, and a
// wait for a condition inside the page that answers false at its time-out instead of throwing.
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

module.exports = { check, sleep, waitFor, failures: () => failures };
