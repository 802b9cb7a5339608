// The reader page beside form-reader: for one folder of forms and broken
// files, the page's table, CSV and JSON and its reasons are the command
// line's, and nothing leaves 127.0.0.1.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const harness = require('./harness');
const native = require('./native');

const site = harness.requireSetting('CF_WEB_SITE', 'the web site');
const composerForm = harness.requireSetting('CF_COMPOSER_FORM', 'the native form');
const formReader = harness.requireSetting('CF_FORM_READER', 'the native form reader');

// Forms of invented applicants, made by the native form itself.
const APPLICANTS = [
  ['Enter', {text: 'Mira Quell'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Mira Qé'}, 'Enter', {text: 's'}],
  ['Enter', {text: 'Tobo, "the" Lark'}, 'Enter', 'ArrowDown', 'ArrowDown', 'Enter', {text: '31'}, 'Enter', {text: 's'}],
  ['Enter', {text: 'zed'}, 'Enter', 'ArrowUp', 'Enter', {text: 'ça va à £5'}, 'Enter', {text: 'S'}],
];

// RFC 4180 as form-reader writes it: CRLF rows, quoted fields with doubled quotes.
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        ++i;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      ++i;
    } else {
      field += c;
    }
  }
  return rows;
}

function makeFolder() {
  const folder = harness.scratch('cf-reader-page-');
  for (const steps of APPLICANTS) {
    const work = harness.scratch('cf-reader-form-');
    const run = native.runFormHeadless(composerForm, work, steps);
    assert.equal(run.files.length, 1, `the native form saved one file: ${run.stdout}`);
    fs.copyFileSync(path.join(work, run.files[0]), path.join(folder, run.files[0]));
  }
  const good = fs.readFileSync(path.join(folder, fs.readdirSync(folder)[0]));
  // Files that are not forms, each for a different reason.
  fs.writeFileSync(path.join(folder, 'empty.frm'), Buffer.alloc(0));
  fs.writeFileSync(path.join(folder, 'letter.frm'), 'Dear committee, here is my form.\n');
  fs.writeFileSync(path.join(folder, 'cut.frm'), good.subarray(0, 120));
  fs.writeFileSync(path.join(folder, 'long.frm'), Buffer.concat([good, Buffer.from('tail')]));
  // Far longer than any form: read no further than a form can be.
  fs.writeFileSync(path.join(folder, 'huge.frm'), Buffer.concat([good, Buffer.alloc(8 << 20, 0x41)]));
  const damaged = Buffer.from(good);
  damaged[damaged.length - 5] ^= 0xFF;
  fs.writeFileSync(path.join(folder, 'damaged.frm'), damaged);
  return folder;
}

test('the reader page reads a folder of forms as form-reader does', async () => {
  const folder = makeFolder();
  const names = fs.readdirSync(folder).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const csv = native.runReader(formReader, folder, names, '--csv');
  const json = native.runReader(formReader, folder, names, '--json');
  const reasons = csv.stderr.trim().split('\n').map(line => line.replace(/^form-reader: /, ''));
  assert.equal(reasons.length, 6, csv.stderr);

  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page, strayRequests} = await harness.openPage(browser, server.origin);
    await page.goto(`${server.origin}/reader.html`);
    await harness.waitInPage(page, () => document.body.dataset.loaded === '1', 'the reader loaded');
    const input = await page.$('#files');
    await input.uploadFile(...names.map(name => path.join(folder, name)));
    await harness.waitInPage(page, () => document.body.dataset.read === '1', 'the files read');
    await page.setViewport({width: 1400, height: 700});
    await harness.screenshot(page, 'web-reader.png');

    const fetched = await page.evaluate(async () => ({
      csv: await (await fetch(document.getElementById('csv').href)).text(),
      json: await (await fetch(document.getElementById('json').href)).text(),
      reasons: Array.from(document.querySelectorAll('#reasons li'), item => item.textContent),
      rows: Array.from(document.querySelectorAll('#forms tbody tr'),
                       row => Array.from(row.cells, cell => cell.textContent)),
      head: Array.from(document.querySelectorAll('#forms thead th'), cell => cell.textContent),
    }));
    assert.equal(fetched.csv, csv.stdout);
    assert.equal(fetched.json, json.stdout);
    assert.deepEqual(fetched.reasons, reasons);
    const [head, ...rows] = parseCsv(csv.stdout);
    assert.deepEqual(fetched.head, head);
    assert.deepEqual(fetched.rows, rows);
    assert.equal(rows.length, APPLICANTS.length);
    assert.deepEqual(strayRequests(), []);
  } finally {
    await close();
    await server.close();
  }
});
