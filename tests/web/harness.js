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

// A page of the site, with every request it makes recorded.
async function openPage(browser, origin) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', request => requests.push(request.url()));
  page.on('pageerror', error => console.error(`page error: ${error.message}`));
  page.on('console', message => {
    if (message.type() === 'error') console.error(`page console: ${message.text()}`);
  });
  // Every address the page reached is this machine's own server, or the
  // page's own blobs and data.
  const strayRequests = () => requests.filter(url => !url.startsWith(`${origin}/`) && !/^(blob|data):/.test(url));
  return {page, requests, strayRequests};
}

// Waits for a condition in the page, never for a fixed time.
function waitInPage(page, predicate, what, timeout = 20000, ...args) {
  return page.waitForFunction(predicate, {timeout, polling: 50}, ...args).catch(error => {
    throw new Error(`${what}: not seen within ${timeout} ms (${error.message})`);
  });
}

// A scratch directory removed at the end of the run.
function scratch(prefix) {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on('exit', () => fs.rmSync(directory, {recursive: true, force: true}));
  return directory;
}

module.exports = {SKIP, skip, findOnPath, requireSetting, serve, launch, openPage, waitInPage, scratch};
