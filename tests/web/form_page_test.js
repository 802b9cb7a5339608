// The form page typed with real key events beside the native form run
// headless with the same keys: the same .frm byte for byte (or none), the
// same end; the saved form kept in the browser across a reload; nothing
// asked of any address but 127.0.0.1.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const harness = require('./harness');
const native = require('./native');

const site = harness.requireSetting('CF_WEB_SITE', 'the web site');
const composerForm = harness.requireSetting('CF_COMPOSER_FORM', 'the native form');
const textReference = harness.requireSetting('CF_TEXT_REFERENCE', 'the text screen reference');

// Each case: the keys in the page, and the same typing for the native form
// where it differs (a paste is typed there).
const CASES = [
  {name: 'answers typed and saved with s', screenshot: true,
   steps: ['Enter', {text: 'Mira Quell'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Mira Qé'}, 'Enter', 'ArrowDown',
           'Enter', {text: '42'}, 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter', {text: 'Bongo'}, 'Enter',
           {text: 's'}]},
  {name: 'code page 437', codePage: '437',
   steps: ['Enter', {text: 'Zed à ça'}, 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', {text: '£5 card'},
           'Enter', {text: 'S'}]},
  {name: 'Alt-y at the quit prompt declines, and the form is saved after',
   steps: ['Enter', {text: 'Quib'}, 'Enter', 'Escape', 'Alt+y', {text: 's'}]},
  {name: 'a quit without saving', steps: ['Enter', {text: 'Gone Away'}, 'Enter', 'Escape', {text: 'y'}]},
  {name: 'a paste types into an open answer only, a line break as a blank',
   steps: [{paste: 'ss'}, 'Enter', {paste: 'Lumo\r\nVane'}, 'Enter', {text: 's'}],
   native: ['Enter', {text: 'Lumo Vane'}, 'Enter', {text: 's'}]},
  {name: 'a paste right behind the Enter that opens the answer types into it',
   steps: [{paste: 'ss', enterFirst: true}, 'Enter', 'ArrowDown', {paste: 'Tam Orr', enterFirst: true}, 'Enter',
           'ArrowUp', {text: 's'}],
   native: ['Enter', {text: 'ss'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Tam Orr'}, 'Enter', 'ArrowUp', {text: 's'}]},
  {name: 'a paste keeps what the code page has, an accent on its letter, as the terminal\'s paste',
   steps: ['Enter', {paste: 'Zoe\u0301 \u20acLark\r\n\t\u2713Quay'}, 'Enter', {text: 's'}],
   native: ['Enter', {text: 'Zoé Lark Quay'}, 'Enter', {text: 's'}]},
];

async function runInPage(browser, origin, testCase, downloads) {
  const {page, strayRequests, errors} = await harness.openPage(browser, origin);
  await harness.downloadInto(page, downloads);
  const query = testCase.codePage ? `?codepage=${testCase.codePage}` : '';
  await page.goto(`${origin}/index.html${query}`);
  await harness.waitInPage(page, () => window.cfMonitor && window.cfMonitor.frames > 0, 'the form drawn');
  if (testCase.screenshot) {
    // The form as the applicant sees it after a few answers, before leaving.
    await harness.typeSteps(page, testCase.steps.slice(0, -1));
    await harness.waitInPage(page, () => window.cfMonitor.frames > 3, 'the answers drawn');
    await harness.screenshot(page, 'web-form.png');
    await harness.typeSteps(page, testCase.steps.slice(-1));
  } else {
    await harness.typeSteps(page, testCase.steps);
  }
  await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the form ended');
  const status = Number(await page.evaluate(() => document.body.dataset.ended));
  // The closing message on the text screen where the form was, and the
  // control to fill in another.
  const end = await page.evaluate(() => {
    // The monitor is drawn through its OffscreenCanvas, read back there.
    const context = Module.cfContextOf === document.getElementById('monitor') ? Module.cfContext : null;
    if (!context) return {width: 0};
    const canvas = context.canvas;
    const top = context.getImageData(0, 0, canvas.width, 16 * 20).data;
    return {width: canvas.width, formGone: top.every((value, i) => i % 4 === 3 || value === 0),
            another: !document.getElementById('another').hidden};
  });
  assert.deepEqual(end, {width: 640, formGone: true, another: true});
  const listed = await page.evaluate(() => Array.from(document.querySelectorAll('#saved li'), item => item.dataset.name));
  return {page, status, listed, strayRequests, errors};
}

test('the form page saves what the native form saves', async t => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    for (const testCase of CASES) {
      await t.test(testCase.name, async () => {
        const work = harness.scratch('cf-form-native-');
        const expected = native.runFormHeadless(composerForm, work, testCase.native || testCase.steps,
                                                testCase.codePage || '850');
        const downloads = harness.scratch('cf-form-downloads-');
        const got = await runInPage(browser, server.origin, testCase, downloads);
        assert.equal(got.status, expected.status, 'the exit status');
        if (expected.files.length === 0) {
          assert.deepEqual(fs.readdirSync(downloads), []);
        } else {
          const name = expected.files[0];
          const file = path.join(downloads, name);
          await harness.waitFor(() => fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`), `${name} downloaded`);
          assert.deepEqual(fs.readFileSync(file), fs.readFileSync(path.join(work, name)));
          assert.ok(got.listed.includes(name), `${name} listed as saved: ${got.listed}`);
          // A reload, as after a closed tab: the form is still kept.
          await got.page.reload();
          await harness.waitInPage(got.page, saved => Array.from(document.querySelectorAll('#saved li'),
                                                                 item => item.dataset.name).includes(saved),
                                   'the form listed after a reload', 20000, name);
        }
        assert.deepEqual(got.strayRequests(), []);
        assert.deepEqual(got.errors, []);
        await got.page.close();
      });
    }
  } finally {
    await close();
    await server.close();
  }
});

// The text screen on the canvas, pixel for pixel, as the monitor's renderer
// draws the native form's screen after the same keys (in whichever half of
// the blinks the canvas is).
const SCREENS = [
  {name: 'the form after answers typed', codePage: '850',
   steps: ['Enter', {text: 'Mira Quell'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Mira Qé'}, 'Enter', 'ArrowUp',
           'ArrowUp']},
  {name: 'code page 437', codePage: '437',
   steps: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', {text: 'ça £5'}, 'Enter']},
  // A character the code page lacks: the hint on row 23 as in the terminal.
  {name: 'the euro sign typed on the form', codePage: '850', hint: true,
   steps: ['ArrowDown', {untypable: '\u20ac', code: 'KeyE'}]},
  {name: 'the euro sign typed into an open answer', codePage: '850', hint: true,
   steps: ['Enter', {text: 'Mira'}, {untypable: '\u20ac', code: 'KeyE'}]},
  {name: 'a letter code page 437 lacks typed into an open answer', codePage: '437', hint: true,
   steps: ['Enter', {text: 'Zo'}, {untypable: '\u00f5', code: 'KeyO'}]},
];

// The native screens after those keys, as the SHA-256 of each half of the blinks.
function referenceScreens(codePage, steps) {
  const work = harness.scratch('cf-text-reference-');
  const prefix = path.join(work, 'screen');
  const script = native.keyScript(steps);
  native.execFileSync(textReference, [codePage, prefix, ...script.untypableAt.map(String)], {input: script.bytes});
  return fs.readdirSync(work).map(name =>
    crypto.createHash('sha256').update(fs.readFileSync(path.join(work, name))).digest('hex'));
}

test('the text screen on the canvas is the monitor\'s drawing of the form', async t => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    for (const screen of SCREENS) {
      await t.test(screen.name, async () => {
        const expected = referenceScreens(screen.codePage, screen.steps);
        if (screen.hint) {
          // The character changes the screen: without it no hint shows.
          const without = referenceScreens(screen.codePage, screen.steps.filter(step => step.untypable === undefined));
          assert.ok(expected.every(hash => !without.includes(hash)), 'the native screen shows a hint for it');
        }
        // Each from a form never filled in: an earlier case's answers, left
        // unsaved, would be offered back.
        const {page, errors} = await harness.openPage(browser, server.origin, {ownStorage: true});
        await page.goto(`${server.origin}/index.html?codepage=${screen.codePage}`);
        await harness.waitInPage(page, () => window.cfMonitor && window.cfMonitor.frames > 0, 'the form drawn');
        await harness.typeSteps(page, screen.steps);
        await harness.waitInPage(page, async hashes => {
          const context = window.Module && Module.cfContextOf === document.getElementById('monitor') ?
            Module.cfContext : null;
          if (!context || context.canvas.width !== 640 || context.canvas.height !== 400) return false;
          const pixels = context.getImageData(0, 0, 640, 400).data;
          const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
          const hex = Array.from(digest, byte => byte.toString(16).padStart(2, '0')).join('');
          return hashes.includes(hex);
        }, 'the canvas showing the native screen', 20000, expected);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  } finally {
    await close();
    await server.close();
  }
});
