#!/usr/bin/env node
// The fade page in the peer's headless Chromium, with the peer's flags: how
// many frames the 64-step fade drew and how long it took on the page's clock.
//   node fade.js PEER_DIR URL   (prints one JSON line)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

async function main() {
  const [peer, url] = process.argv.slice(2);
  const puppeteer = require(path.join(peer, 'node_modules', 'puppeteer-core'));
  const {CHROMIUM_ARGS} = require(path.join(peer, 'bench.js'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cf-fade-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, ignoreDefaultArgs: true,
    args: [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, 'about:blank'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.fadeMs !== undefined, {timeout: 30000, polling: 100});
    const result = await page.evaluate(() => ({
      program: 'FADE', fade_frames: Number(document.body.dataset.fadeFrames),
      fade_ms: Number(document.body.dataset.fadeMs),
    }));
    process.stdout.write(`${JSON.stringify(result)}\n`);
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch(error => {
  process.stderr.write(`fade.js: ${error.stack || error}\n`);
  process.exit(1);
});
