#!/usr/bin/env node
// The first frame as shown: the page in the peer's headless Chromium, with
// the peer's flags, its composited frames taken by the screencast from the
// start of the navigation; the time from navigation start to the first
// frame whose picture shows at the sample point (as the browser swapped it
// onto the screen, not as the page's script put it on the canvas). Beside
// it, when the page loads the peer's probe, the probe's first frame.
//   node shown.js PEER_DIR URL PROGRAM X Y RUNS   (X, Y: the sample point as
//   fractions of the largest canvas; prints one JSON line, the median run)
// The picture shows at the point when it has a colour (the pages before it,
// the empty page, a loading spinner and the canvas before its first frame
// are all greys, the form's frame and the peer's first filled screen are
// blue); SHOWN_FRAMES=DIR keeps each run's first frame with it.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

// A screencast frame's PNG as RGB(A) rows: 8-bit colour, unfiltered here.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('a PNG of another depth or interlaced');
      channels = {2: 3, 6: 4}[body[9]];
      if (!channels) throw new Error(`a PNG of colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = value & 0xFF;
    }
  }
  return {width, height, channels, pixels};
}

async function once(puppeteer, CHROMIUM_ARGS, url, sampleX, sampleY) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cf-shown-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, ignoreDefaultArgs: true,
    args: [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, 'about:blank'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 768});
    const session = await page.createCDPSession();
    const frames = [];
    session.on('Page.screencastFrame', frame => {
      frames.push({at: frame.metadata.timestamp * 1000, data: frame.data});
      session.send('Page.screencastFrameAck', {sessionId: frame.sessionId}).catch(() => {});
    });
    await session.send('Page.startScreencast', {format: 'png', everyNthFrame: 1});
    await page.goto(url);
    // The picture's place, once it is there; then the frames until it showed.
    await page.waitForFunction(() => {
      const canvases = Array.from(document.querySelectorAll('canvas')).filter(c => c.dataset.benchIgnore === undefined);
      return canvases.some(c => c.getBoundingClientRect().width > 0);
    }, {timeout: 30000, polling: 50});
    await new Promise(resolve => setTimeout(resolve, 1500));
    await session.send('Page.stopScreencast');
    const where = await page.evaluate(() => {
      let best = null;
      for (const c of document.querySelectorAll('canvas')) {
        if (c.dataset.benchIgnore !== undefined) continue;
        const rect = c.getBoundingClientRect();
        if (!best || rect.width * rect.height > best.width * best.height) best = rect;
      }
      return {left: best.left, top: best.top, width: best.width, height: best.height,
              start: performance.timeOrigin, probe: window.__bench ? window.__bench.firstFrameMs : null,
              viewport: innerWidth};
    });
    for (const frame of frames) {
      if (frame.at < where.start) continue;  // the blank page before
      const image = decodePng(Buffer.from(frame.data, 'base64'));
      const scale = image.width / where.viewport;
      const x = Math.floor((where.left + sampleX * where.width) * scale);
      const y = Math.floor((where.top + sampleY * where.height) * scale);
      const i = (y * image.width + x) * image.channels;
      const colour = [image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]];
      if (Math.max(...colour) - Math.min(...colour) > 60) {
        if (process.env.SHOWN_FRAMES) {
          fs.writeFileSync(path.join(process.env.SHOWN_FRAMES, `${Math.round(frame.at)}.png`),
                           Buffer.from(frame.data, 'base64'));
        }
        return {shown: frame.at - where.start, probe: where.probe};
      }
    }
    throw new Error(`the picture never showed at ${sampleX}, ${sampleY} in ${frames.length} frames`);
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

async function main() {
  const [peer, url, program, x, y, runs = '3'] = process.argv.slice(2);
  const puppeteer = require(path.join(peer, 'node_modules', 'puppeteer-core'));
  const {CHROMIUM_ARGS} = require(path.join(peer, 'bench.js'));
  const results = [];
  for (let run = 0; run < Number(runs); ++run) results.push(await once(puppeteer, CHROMIUM_ARGS, url, Number(x), Number(y)));
  results.sort((a, b) => a.shown - b.shown);
  const median = results[Math.floor(results.length / 2)];
  process.stdout.write(`${JSON.stringify({
    program, shown_ms: Math.round(median.shown), probe_ms: median.probe === null ? null : Math.round(median.probe),
    shown_all_ms: results.map(result => Math.round(result.shown)),
  })}\n`);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
