// What every browser test needs: Debian's chromium found on PATH (never a
// downloaded browser), the site served from 127.0.0.1 by a tiny server of
// our own, every request the page makes recorded, and a clean skip (77)
// where chromium, the site or a native program is missing.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const SKIP = 77;

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(SKIP);
}

function findOnPath(names) {
  for (const directory of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(directory, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// The site the web build made, and the native programs a test compares with.
function requireSetting(name, what) {
  const value = process.env[name];
  if (!value || !fs.existsSync(value)) skip(`${what} is not there (${name}=${value || ''}); run make web`);
  return value;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.data': 'application/octet-stream',
};

// Serves `root` on 127.0.0.1 at a port of the system's choosing; the bytes
// it sent are counted for the benchmarks.
function serve(root) {
  return new Promise((resolve, reject) => {
    const sent = [];
    const server = http.createServer((request, response) => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
      const inside = file.startsWith(path.resolve(root) + path.sep);
      fs.readFile(inside ? file : '', (error, bytes) => {
        if (error) {
          response.writeHead(404);
          response.end();
          return;
        }
        response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                                 'Cache-Control': 'no-store'});
        response.end(bytes);
        sent.push({path: url.pathname, bytes: bytes.length, at: performance.now()});
      });
    });
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({origin, sent, close: () => new Promise(done => server.close(done))});
    });
  });
}

async function launch() {
  const chromium = findOnPath(['chromium', 'chromium-browser']);
  if (!chromium) skip('no chromium on PATH (scripts/install-deps web)');
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch {
    skip('no puppeteer-core (npm ci in tests/web)');
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cf-web-profile-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, ignoreDefaultArgs: ['--headless=new']});
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close, profile};
}

// A page of the site, with every request it makes recorded. With
// ownStorage, in a browser context of its own: nothing an earlier page kept
// (IndexedDB, local storage) reaches it, and closing the page ends it.
async function openPage(browser, origin, {ownStorage = false} = {}) {
  const context = ownStorage ? await browser.createBrowserContext() : null;
  const page = await (context || browser).newPage();
  if (context) {
    const closePage = page.close.bind(page);
    page.close = async options => {
      await closePage(options);
      await context.close();
    };
  }
  const requests = [];
  page.on('request', request => requests.push(request.url()));
  page.on('response', response => {
    if (response.status() >= 400) console.error(`page asked for ${response.url()}: ${response.status()}`);
  });
  const errors = [];
  page.on('pageerror', error => {
    if (/ExitStatus|Program terminated with exit/.test(error.message)) return;  // the program's end, thrown up
    errors.push(error.message);
    console.error(`page error: ${error.message}`);
  });
  page.on('console', message => {
    if (message.type() === 'error') console.error(`page console: ${message.text()}`);
  });
  // Every address the page reached is this machine's own server, or the
  // page's own blobs and data.
  const strayRequests = () => requests.filter(url => !url.startsWith(`${origin}/`) && !/^(blob|data):/.test(url));
  return {page, requests, strayRequests, errors};
}

// Waits for a condition in the page, never for a fixed time.
function waitInPage(page, predicate, what, timeout = 20000, ...args) {
  return page.waitForFunction(predicate, {timeout, polling: 50}, ...args).catch(error => {
    throw new Error(`${what}: not seen within ${timeout} ms (${error.message})`);
  });
}

// A scratch directory removed at the end of the run.
const scratchDirectories = [];
process.on('exit', () => {
  for (const directory of scratchDirectories) fs.rmSync(directory, {recursive: true, force: true});
});
function scratch(prefix) {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  scratchDirectories.push(directory);
  return directory;
}

module.exports = {SKIP, skip, findOnPath, requireSetting, serve, launch, openPage, waitInPage, scratch};

// Real key events through the browser's input pipeline, for keys outside
// the US layout and with modifiers: {key, code, text, alt, ctrl, shift}.
const MODIFIER_BITS = {alt: 1, ctrl: 2, meta: 4, shift: 8};
const VIRTUAL_KEYS = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
                      ArrowDown: 40};
async function pressKey(page, {key, code, text, ...held}) {
  const session = page._cfSession || (page._cfSession = await page.createCDPSession());
  let modifiers = 0;
  for (const [name, bit] of Object.entries(MODIFIER_BITS)) if (held[name]) modifiers |= bit;
  const virtual = VIRTUAL_KEYS[key] || (key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0);
  const typed = text !== undefined ? text : (key.length === 1 && !held.alt && !held.ctrl ? key : '');
  await session.send('Input.dispatchKeyEvent', {
    type: typed ? 'keyDown' : 'rawKeyDown', key, code, text: typed, unmodifiedText: typed, modifiers,
    windowsVirtualKeyCode: virtual, nativeVirtualKeyCode: virtual,
  });
  await session.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code, modifiers,
                                                windowsVirtualKeyCode: virtual, nativeVirtualKeyCode: virtual});
}

// Where `code` is for a character typed on a US keyboard (others: the key
// that makes it on an AZERTY one, which is all the form needs).
function codeOf(character) {
  if (/^[a-z]$/i.test(character)) return `Key${character.toUpperCase()}`;
  if (/^[0-9]$/.test(character)) return `Digit${character}`;
  return {' ': 'Space', ',': 'Comma', '.': 'Period', '"': 'Quote', 'é': 'Digit2', 'à': 'Digit0', 'ç': 'Digit9',
          '£': 'BracketRight'}[character] || 'Unidentified';
}

// The steps of native.js as the applicant's key presses in the page.
const NAMED_KEYS = {
  Enter: {key: 'Enter', code: 'Enter', text: '\r'}, Escape: {key: 'Escape', code: 'Escape'},
  Backspace: {key: 'Backspace', code: 'Backspace'}, ArrowUp: {key: 'ArrowUp', code: 'ArrowUp'},
  ArrowDown: {key: 'ArrowDown', code: 'ArrowDown'}, ArrowLeft: {key: 'ArrowLeft', code: 'ArrowLeft'},
  ArrowRight: {key: 'ArrowRight', code: 'ArrowRight'}, 'Alt+y': {key: 'y', code: 'KeyY', alt: true},
};
async function typeSteps(page, steps) {
  for (const step of steps) {
    if (typeof step === 'string') {
      await pressKey(page, NAMED_KEYS[step]);
    } else if (step.untypable !== undefined) {
      await pressKey(page, {key: step.untypable, code: step.code || 'Unidentified', text: step.untypable});
    } else if (step.paste !== undefined) {
      // With enterFirst, an Enter and the paste in one go, before the program
      // can have read the Enter.
      await page.evaluate((text, enterFirst) => {
        if (enterFirst) {
          for (const type of ['keydown', 'keyup']) {
            window.dispatchEvent(new KeyboardEvent(type, {key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true}));
          }
        }
        const data = new DataTransfer();
        data.setData('text/plain', text);
        document.activeElement.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
      }, step.paste, Boolean(step.enterFirst));
    } else {
      for (const character of step.text) {
        const shift = /[A-Z"£]/.test(character);
        await pressKey(page, {key: character, code: codeOf(character), shift});
      }
    }
  }
}

// Files the browser downloads go to `directory`.
async function downloadInto(page, directory) {
  const session = await page.createCDPSession();
  const browserContextId = page.browserContext().id;  // none for the browser's first context
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: directory,
                                                     ...(browserContextId ? {browserContextId} : {})});
}

// Waits for a condition outside the page (a file on disk), polling.
async function waitFor(condition, what, timeout = 20000) {
  const start = performance.now();
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (performance.now() - start > timeout) throw new Error(`${what}: not seen within ${timeout} ms`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

Object.assign(module.exports, {pressKey, typeSteps, downloadInto, waitFor});

// With CF_WEB_SCREENSHOTS set (a directory), the page as a person sees it
// there, for the README.
async function screenshot(page, name) {
  const directory = process.env.CF_WEB_SCREENSHOTS;
  if (!directory) return;
  fs.mkdirSync(directory, {recursive: true});
  await page.screenshot({path: path.join(directory, name)});
}

module.exports.screenshot = screenshot;
