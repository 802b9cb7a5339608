// The demo page beside the native demo run headless: frame N on the canvas
// is the native PNG of frame N, pixel for pixel, and the canvas keeps 4:3
// with sharp pixels through resizes.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const harness = require('./harness');
const native = require('./native');

const site = harness.requireSetting('CF_WEB_SITE', 'the web site');
const gfxdemo = harness.requireSetting('CF_GFXDEMO', 'the native demo');
const font = harness.requireSetting('CF_DEMO_FONT', 'the demo font');

// Through the fade in, the lines, the sprites, the bar and the fade out.
const FRAMES = [20, 70, 150, 250, 330, 555];

// The pixels of a picture as the page decodes it, RGBA.
async function pixelsOf(page, selectorOrPng) {
  return page.evaluate(async source => {
    let canvas;
    if (source.png) {
      const image = new Image();
      image.src = `data:image/png;base64,${source.png}`;
      await image.decode();
      canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').drawImage(image, 0, 0);
    } else {
      // The monitor is drawn through its OffscreenCanvas, read back there.
      if (Module.cfContextOf !== document.querySelector(source.selector)) return {width: 0, height: 0, rgba: []};
      canvas = Module.cfContext.canvas;
    }
    const context = source.png ? canvas.getContext('2d') : Module.cfContext;
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, rgba: Array.from(data)};
  }, selectorOrPng);
}

test('the demo page shows the frames the native demo makes', async t => {
  const out = harness.scratch('cf-demo-frames-');
  native.execFileSync(gfxdemo, ['--headless', '--font', font, '--frames', FRAMES.join(','), '--out', out]);
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    for (const frame of FRAMES) {
      await t.test(`frame ${frame}`, async () => {
        const {page, strayRequests, errors} = await harness.openPage(browser, server.origin);
        await page.goto(`${server.origin}/demo.html?frame=${frame}`);
        await harness.waitInPage(page, n => document.body.dataset.held === String(n), `frame ${frame} held`, 60000,
                                 frame);
        if (frame === FRAMES[3]) await harness.screenshot(page, 'web-demo.png');
        const shown = await pixelsOf(page, {selector: '#monitor'});
        const png = fs.readFileSync(path.join(out, `frame-${String(frame).padStart(4, '0')}.png`));
        const expected = await pixelsOf(page, {png: png.toString('base64')});
        assert.equal(shown.width, 320);
        assert.equal(shown.height, 200);
        const differing = shown.rgba.findIndex((value, i) => value !== expected.rgba[i]);
        assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 4)})`);
        assert.deepEqual(strayRequests(), []);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  } finally {
    await close();
    await server.close();
  }
});

test('the monitor keeps 4:3 and sharp pixels through resizes', async t => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page} = await harness.openPage(browser, server.origin);
    await page.goto(`${server.origin}/demo.html?frame=30`);
    await harness.waitInPage(page, () => document.body.dataset.held === '30', 'frame 30 held');
    for (const [width, height] of [[1280, 800], [500, 900], [1900, 600], [333, 277]]) {
      await t.test(`${width} x ${height}`, async () => {
        await page.setViewport({width, height});
        const box = await page.evaluate(() => {
          const canvas = document.getElementById('monitor');
          const rect = canvas.getBoundingClientRect();
          return {width: rect.width, height: rect.height, rendering: getComputedStyle(canvas).imageRendering,
                  right: rect.right, bottom: rect.bottom};
        });
        assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width} x ${box.height} is not 4:3`);
        assert.ok(box.right <= width + 0.5, 'the monitor fits across the window');
        assert.equal(box.rendering, 'pixelated');
      });
    }
    await page.close();
  } finally {
    await close();
    await server.close();
  }
});

test('a click on the picture goes on, and the demo ends on the text screen', async () => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page, errors, strayRequests} = await harness.openPage(browser, server.origin);
    await page.goto(`${server.origin}/demo.html`);
    await harness.waitInPage(page, () => window.cfMonitor && window.cfMonitor.frames > 0, 'the demo drawn');
    await page.click('#monitor');
    // The demo runs its own length in real time, then takes the click.
    await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the demo ended', 60000);
    // The canvas in the page takes the size of its OffscreenCanvas once the
    // compositor has the frame, a moment after the program drew it.
    await harness.waitInPage(page, () => document.getElementById('monitor').width === 640, 'the text screen shown');
    assert.equal(await page.evaluate(() => document.body.dataset.ended), '0');
    assert.deepEqual(errors, []);
    assert.deepEqual(strayRequests(), []);
  } finally {
    await close();
    await server.close();
  }
});
