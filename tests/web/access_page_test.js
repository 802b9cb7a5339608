// The form page for those who meet it without a desktop keyboard: a phone
// (touch emulation: a tap, text its keyboard commits, the Save key), a
// screen reader (the accessibility tree), the keyboard alone (Tab out of
// the monitor, Enter on a control is the control's), and slips (a huge
// paste, the program's end, a reload with files in the save folder).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const harness = require('./harness');
const native = require('./native');

const site = harness.requireSetting('CF_WEB_SITE', 'the web site');
const composerForm = harness.requireSetting('CF_COMPOSER_FORM', 'the native form');

const LABELS = ['Your Alias:', 'Your Real Name:', 'How Old You Are:', 'Your SoundCard:', 'Your Favourite Player:',
                'Your Favourite Tracker:', 'Format Of Your Modules:', 'How Many Mods You Made:',
                'How Many You Can Make / Month:', "Groups You're In:", 'BBS Where We Can Find You:',
                'Your Voice Number:', 'Country:', 'Where Did You Get This Zovur:', 'Write Something Stupid:',
                'Write Something Smart:'];

// Each test from a form never filled in (a browser context of its own).
async function openForm(browser, origin, {phone = false} = {}) {
  const opened = await harness.openPage(browser, origin, {ownStorage: true});
  const messages = [];
  opened.page.on('console', message => messages.push(message.text()));
  opened.page.on('pageerror', error => messages.push(error.message));
  if (phone) {
    await opened.page.emulate({
      viewport: {width: 412, height: 860, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false},
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
    });
  }
  await opened.page.goto(`${origin}/index.html`);
  await harness.waitInPage(opened.page, () => window.cfMonitor && window.cfMonitor.screen.fields.length === 16,
                           'the form drawn and read');
  return {...opened, messages};
}

const current = page => page.evaluate(() => window.cfMonitor.screen.current);
const answers = page => page.evaluate(() => window.cfMonitor.screen.fields.map(field => field.answer));
const editing = page => page.evaluate(() => Module._CfWebTextEntry() === 1);

// The middle of a field's label on the page, for a tap.
function labelPoint(page, index) {
  return page.evaluate(at => {
    const field = window.cfMonitor.screen.fields[at];
    const rect = document.getElementById('monitor').getBoundingClientRect();
    return {x: rect.left + (field.start + field.end) / 2 / 80 * rect.width,
            y: rect.top + (field.row + 0.5) / 25 * rect.height};
  }, index);
}

async function tapField(page, index) {
  const {x, y} = await labelPoint(page, index);
  await page.touchscreen.tap(x, y);
  await harness.waitInPage(page, at => window.cfMonitor.screen.current === at && Module._CfWebTextEntry() === 1,
                           `question ${index + 1} current and open`, 20000, index);
}

test('a phone taps, types with its keyboard and saves with the Save key', async () => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const work = harness.scratch('cf-phone-native-');
    const expected = native.runFormHeadless(composerForm, work, [
      'ArrowDown', 'Enter', {text: 'Mira Qé'}, 'Enter', 'ArrowUp', 'Enter', {text: 'Lumo Vanè'}, 'Enter', {text: 's'},
    ]);
    assert.equal(expected.files.length, 1);
    const downloads = harness.scratch('cf-phone-downloads-');
    const {page, errors} = await openForm(browser, server.origin, {phone: true});
    await harness.downloadInto(page, downloads);
    // The monitor as wide as the phone, at 4:3, and the keys it lacks under it.
    const layout = await page.evaluate(() => {
      const rect = document.getElementById('monitor').getBoundingClientRect();
      const keys = Array.from(document.querySelectorAll('#touch-keys button'), button => button.textContent);
      return {width: Math.round(rect.width), ratio: Math.round(rect.width / rect.height * 100), keys,
              shown: getComputedStyle(document.getElementById('touch-keys')).display !== 'none'};
    });
    assert.deepEqual(layout, {width: 412, ratio: 133, keys: ['Enter', 'Esc', '\u2191 Up', '\u2193 Down', 'Save'],
                              shown: true});
    const session = await page.createCDPSession();
    await tapField(page, 1);
    // The phone's keyboard rises for the element a tap focuses.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await session.send('Input.insertText', {text: 'Mira Qé'});
    await harness.waitInPage(page, () => window.cfMonitor.screen.fields[1].answer === 'Mira Qé', 'the answer typed');
    await harness.screenshot(page, 'web-phone.png');
    // A tap on another question while one is open keeps the open one's text.
    await tapField(page, 0);
    await session.send('Input.insertText', {text: 'Lumo Van'});
    // An input method composes a letter, then commits the accented one.
    await session.send('Input.imeSetComposition', {text: 'e', selectionStart: 1, selectionEnd: 1});
    await session.send('Input.insertText', {text: '\u00e8'});
    await harness.waitInPage(page, () => window.cfMonitor.screen.fields[0].answer === 'Lumo Van\u00e8', 'the alias typed');
    const save = await page.$('#touch-keys button[data-key="Save"]');
    const box = await save.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the form ended');
    const name = expected.files[0];
    const file = path.join(downloads, name);
    await harness.waitFor(() => fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`), `${name} downloaded`);
    assert.deepEqual(fs.readFileSync(file), fs.readFileSync(path.join(work, name)));
    // Held sideways, the monitor takes the screen's whole height at 4:3.
    await page.setViewport({width: 860, height: 412, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
                            isLandscape: true});
    const sideways = await page.evaluate(() => {
      const rect = document.getElementById('monitor').getBoundingClientRect();
      return {width: Math.round(rect.width), height: Math.round(rect.height)};
    });
    assert.deepEqual(sideways, {width: 549, height: 412});
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await close();
    await server.close();
  }
});

// The accessibility tree's nodes, flattened.
function nodesOf(tree) {
  const nodes = [];
  const walk = node => {
    nodes.push(node);
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  return nodes;
}

test('a screen reader reads the questions, the answers and what the form says', async () => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page, errors} = await openForm(browser, server.origin);
    // Marks at its end are the answer's own, not the empty cells' filler.
    await harness.typeSteps(page, ['Enter', {text: 'Mira Quell!!'}, 'Enter', 'ArrowDown']);
    await harness.waitInPage(page, () => window.cfMonitor.screen.current === 1 &&
                             window.cfMonitor.screen.fields[0].answer === 'Mira Quell!!', 'the answer on the form');
    let nodes = nodesOf(await page.accessibility.snapshot());
    const questions = nodes.filter(node => node.role === 'button' && LABELS.some(label => node.name.startsWith(label)));
    assert.deepEqual(questions.map(node => LABELS.find(label => node.name.startsWith(label))), LABELS);
    assert.equal(questions[0].name, 'Your Alias: Mira Quell!!');
    assert.deepEqual(questions.filter(node => node.focused).map(node => node.name), ['Your Real Name: (no answer)']);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-current')), 'true');
    // The canvas is pixels only, out of the tree.
    assert.ok(!nodes.some(node => /canvas|img|image/i.test(node.role)), 'no canvas in the tree');
    // A letter the age refuses: what the form says on its bottom row reaches the live region.
    await harness.typeSteps(page, ['ArrowDown', 'Enter', {text: 'x'}]);
    await harness.waitInPage(page, () => /digits/.test(document.querySelector('[role=status][aria-live]').textContent),
                             'the refusal in the live region');
    nodes = nodesOf(await page.accessibility.snapshot());
    const status = nodes.find(node => node.role === 'status');
    assert.ok(status, 'a live region in the tree');
    assert.match(nodesOf(status).map(node => node.name).join(' '), /How Old You Are.*digits/);
    // The quit prompt, then the closing text, there too.
    await harness.typeSteps(page, ['Enter', 'Escape']);
    await harness.waitInPage(page, () => /QUIT WITHOUT SAVE/.test(document.querySelector('#screen-said').textContent),
                             'the quit prompt in the live region');
    await harness.typeSteps(page, [{text: 'y'}]);
    await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the form ended');
    const closing = await page.evaluate(() => document.querySelector('#screen-said').textContent);
    assert.ok(closing.trim().length > 0, 'the closing text read out');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await close();
    await server.close();
  }
});

test('the keyboard alone: Tab moves down the questions and out, a control keeps its keys', async () => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page, errors} = await openForm(browser, server.origin);
    const inMonitor = () => page.evaluate(() => document.getElementById('monitor-box').contains(document.activeElement));
    assert.ok(await inMonitor());
    await harness.pressKey(page, {key: 'Tab', code: 'Tab'});
    await harness.waitInPage(page, () => window.cfMonitor.screen.current === 1, 'Tab moves to the second question');
    assert.ok(await inMonitor());
    // From the last question, out of the monitor; the form not touched.
    await harness.typeSteps(page, ['ArrowUp', 'ArrowUp']);
    await harness.waitInPage(page, () => window.cfMonitor.screen.current === 15, 'the last question current');
    await harness.pressKey(page, {key: 'Tab', code: 'Tab'});
    await harness.waitInPage(page, () => !document.getElementById('monitor-box').contains(document.activeElement),
                             'Tab leaves the monitor');
    assert.equal(await current(page), 15);
    // From an answer open there too, the answer kept.
    await page.focus('#screen-fields button[tabindex="0"]');
    await harness.typeSteps(page, ['Enter', {text: 'Bongo'}]);
    await harness.waitInPage(page, () => window.cfMonitor.screen.fields[15].answer === 'Bongo', 'the answer typed');
    await harness.pressKey(page, {key: 'Tab', code: 'Tab'});
    await harness.waitInPage(page, () => !document.getElementById('monitor-box').contains(document.activeElement) &&
                             Module._CfWebTextEntry() === 0, 'Tab leaves the monitor from an open answer');
    assert.equal(await current(page), 15);
    assert.equal((await answers(page))[15], 'Bongo');
    // Shift-Tab from the first question goes before the monitor.
    await page.focus('#screen-fields button[tabindex="0"]');
    await harness.typeSteps(page, ['ArrowDown']);
    await harness.waitInPage(page, () => window.cfMonitor.screen.current === 0, 'the first question current');
    await harness.pressKey(page, {key: 'Tab', code: 'Tab', shift: true});
    await harness.waitInPage(page, () => !document.getElementById('monitor-box').contains(document.activeElement),
                             'Shift-Tab leaves the monitor');
    // Enter on a control of the page presses it, and the form never hears it.
    await page.evaluate(() => {
      const button = document.getElementById('full-screen');
      window.cfHeard = {clicked: false, prevented: null};
      // The page's own full screen left out: only that the button heard it.
      button.addEventListener('click', event => {
        event.stopImmediatePropagation();
        window.cfHeard.clicked = true;
      }, true);
      button.addEventListener('keydown', event => { window.cfHeard.prevented = event.defaultPrevented; });
      button.focus();
    });
    await harness.pressKey(page, {key: 'Enter', code: 'Enter', text: '\r'});
    await harness.waitInPage(page, () => window.cfHeard.clicked, 'the button pressed');
    assert.equal(await page.evaluate(() => window.cfHeard.prevented), false);
    assert.equal(await editing(page), false);
    // Zoomed in (a narrower page in CSS pixels), the monitor is no smaller on the screen.
    const widthAt = async zoom => {
      await page.setViewport({width: Math.round(1280 / zoom), height: Math.round(800 / zoom), deviceScaleFactor: zoom});
      return page.evaluate(() => document.getElementById('monitor').getBoundingClientRect().width * devicePixelRatio);
    };
    const plain = await widthAt(1);
    const zoomed = await widthAt(2);
    assert.ok(zoomed > plain, `zoomed ${zoomed} against ${plain} device pixels`);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await close();
    await server.close();
  }
});

test('slips: a huge paste, the end of the program, a reload', async t => {
  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    await t.test('a 1 MiB paste is cut to the answer\'s room and the page goes on drawing', async () => {
      const {page, errors} = await openForm(browser, server.origin);
      await harness.typeSteps(page, ['Enter', {text: 'Ab'}]);
      await harness.waitInPage(page, () => window.cfMonitor.screen.fields[0].answer === 'Ab', 'the answer begun');
      await page.evaluate(() => {
        window.cfGaps = {last: performance.now(), longest: 0, running: true};
        const tick = now => {
          window.cfGaps.longest = Math.max(window.cfGaps.longest, now - window.cfGaps.last);
          window.cfGaps.last = now;
          if (window.cfGaps.running) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      await harness.typeSteps(page, [{paste: 'q'.repeat(1024 * 1024)}]);
      await harness.waitInPage(page, () => window.cfMonitor.screen.fields[0].answer === 'Ab' + 'q'.repeat(29),
                               'the answer full');
      const longest = await page.evaluate(() => {
        window.cfGaps.running = false;
        return window.cfGaps.longest;
      });
      assert.ok(longest < 250, `the longest gap between frames: ${longest} ms`);
      assert.equal(await page.evaluate(() => document.getElementById('notice').textContent),
                   'Pasted 29 of 1048576 characters: as many as the answer has room for.');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('the program\'s end throws nothing up to the console', async () => {
      const {page, errors, messages} = await openForm(browser, server.origin);
      await harness.typeSteps(page, ['Escape', {text: 'y'}]);
      await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the form ended');
      // The runtime's last words come after the end: seen by the next page's load.
      await page.goto('about:blank');
      assert.deepEqual(messages.filter(text => /ExitStatus|Uncaught/.test(text)), []);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('the save folder is kept across a reload', async () => {
      const {page, errors} = await openForm(browser, server.origin);
      const kept = () => page.evaluate(async () => (await folderKept()).map(({name, bytes}) =>
        `${name}=${new TextDecoder().decode(bytes)}`));
      // Written as a program writes it, through the file system's calls.
      await page.evaluate(() => {
        FS.writeFile('answers.note', 'Lumo Vane');
        FS.utime('answers.note', 1e12, 1e12);  // written some time ago
        FS.close(FS.open('answers.note', 'r'));
      });
      await harness.waitFor(async () => (await kept()).includes('answers.note=Lumo Vane'), 'the file kept');
      await page.reload();
      await harness.waitInPage(page, () => window.cfMonitor && window.cfMonitor.frames > 0, 'the form drawn again');
      assert.equal(await page.evaluate(() => FS.readFile('answers.note', {encoding: 'utf8'})), 'Lumo Vane');
      // Back with the time it was written, which a program may tell.
      assert.equal(await page.evaluate(() => FS.stat('answers.note').mtime.getTime()), 1e12);
      // The form's saved forms are the list's, not the folder's.
      await page.evaluate(() => FS.writeFile('saved.frm', 'x'));
      await page.evaluate(() => FS.unlink('answers.note'));
      await harness.waitFor(async () => (await kept()).length === 0, 'the file forgotten once removed');
      await page.reload();
      await harness.waitInPage(page, () => window.cfMonitor && window.cfMonitor.frames > 0, 'the form drawn again');
      assert.deepEqual(await page.evaluate(() => FS.readdir('.').filter(name => FS.isFile(FS.stat(name).mode))), []);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a reload offers the unsaved answers back, and S saves them', async t2 => {
      const help = native.execFileSync(composerForm, ['--help']).toString();
      if (!/--keep-draft/.test(help)) {
        t2.skip('this form keeps no draft of unsaved answers');
        return;
      }
      const steps = ['Enter', {text: 'Mira Quell'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Zed'}, 'Enter'];
      const work = harness.scratch('cf-reload-native-');
      const expected = native.runFormHeadless(composerForm, work, [...steps, {text: 's'}]);
      const downloads = harness.scratch('cf-reload-downloads-');
      const {page, errors} = await openForm(browser, server.origin);
      await harness.downloadInto(page, downloads);
      await harness.typeSteps(page, steps);
      await harness.waitFor(async () => (await page.evaluate(async () =>
        (await folderKept()).some(({name}) => /\.draft$/.test(name)))), 'the draft kept');
      await page.reload();
      await harness.waitInPage(page, () => window.cfMonitor && /\[Y\/n\]/.test(document.getElementById('screen-said').textContent),
                               'the offer of the unsaved answers');
      await harness.typeSteps(page, [{text: 'y'}]);
      await harness.waitInPage(page, () => window.cfMonitor.screen.fields[0].answer === 'Mira Quell' &&
                               window.cfMonitor.screen.fields[1].answer === 'Zed' &&
                               !/\[Y\/n\]/.test(document.getElementById('screen-said').textContent),
                               'the answers back on the form');
      await harness.typeSteps(page, [{text: 's'}]);
      await harness.waitInPage(page, () => document.body.dataset.ended !== undefined, 'the form ended');
      const name = expected.files[0];
      const file = path.join(downloads, name);
      await harness.waitFor(() => fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`), `${name} downloaded`);
      assert.deepEqual(fs.readFileSync(file), fs.readFileSync(path.join(work, name)));
      // Saved, the draft is gone from the folder kept too.
      await harness.waitFor(async () => (await page.evaluate(async () => (await folderKept()).length)) === 0,
                            'the draft forgotten once saved');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('leaving with a file that could not be kept asks first', async () => {
      const {page, errors} = await openForm(browser, server.origin);
      // The browser asks only on a page the user has touched.
      await page.click('#monitor');
      await page.evaluate(() => {
        IDBObjectStore.prototype.put = () => {
          throw new DOMException('the store is full', 'QuotaExceededError');
        };
        FS.writeFile('answers.note', 'Tam Orr');
      });
      await harness.waitInPage(page, () => window.cfFolder.failed, 'the change not kept');
      const asked = new Promise(resolve => page.once('dialog', async dialog => {
        const type = dialog.type();
        await dialog.dismiss();
        resolve(type);
      }));
      page.reload().catch(() => {});
      const none = new Promise(resolve => setTimeout(() => resolve('no question'), 10000).unref());
      assert.equal(await Promise.race([asked, none]), 'beforeunload');
      assert.deepEqual(errors, []);
      await page.close();
    });
  } finally {
    await close();
    await server.close();
  }
});
