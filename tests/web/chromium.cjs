// The one place the browser scripts (tests/web/*.cjs, bench/web/measure.cjs) start Debian's
// headless Chromium: software WebGL through SwiftShader, no first-run pages, timers not slowed
// in background tabs, a throw-away profile. FLAREWISP_CHROMIUM names another executable.
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

/// Chromium's command-line switches, `extra` last.
function chromiumArgs(extra = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-first-run',
                '--disable-background-timer-throttling'];
  // Chromium will not start its sandbox as root (CI runs as root); any other user keeps it.
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return args.concat(extra);
}

/// A headless browser on a profile of its own; close() ends it and removes the profile.
async function launchChromium(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'flarewisp-chromium-'));
  try {
    const browser = await puppeteer.launch({
      executablePath: process.env.FLAREWISP_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      args: chromiumArgs(extra),
    });
    return {
      browser,
      close: async () => {
        await browser.close().catch(() => {});
        fs.rmSync(profile, { recursive: true, force: true });
      },
    };
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}

module.exports = { chromiumArgs, launchChromium };
