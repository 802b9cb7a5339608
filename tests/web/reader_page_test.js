// The reader page beside form-reader: for one folder of forms and broken
// files, chosen in two batches, the page's table, CSV and JSON, its reasons
// and its duplicates are the command line's, in either code page, and
// nothing leaves 127.0.0.1.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const harness = require('./harness');
const nativeRun = require('./native');

const site = harness.requireSetting('CF_WEB_SITE', 'the web site');
const composerForm = harness.requireSetting('CF_COMPOSER_FORM', 'the native form');
const formReader = harness.requireSetting('CF_FORM_READER', 'the native form reader');

// Forms of invented applicants, made by the native form itself.
const APPLICANTS = [
  ['Enter', {text: 'Mira Quell'}, 'Enter', 'ArrowDown', 'Enter', {text: 'Mira Qé'}, 'Enter', {text: 's'}],
  ['Enter', {text: 'Tobo, "the" Lark'}, 'Enter', 'ArrowDown', 'ArrowDown', 'Enter', {text: '31'}, 'Enter', {text: 's'}],
  ['Enter', {text: 'zed'}, 'Enter', 'ArrowUp', 'Enter', {text: 'ça va à £5 §³'}, 'Enter', {text: 'S'}],
  // Answers a spreadsheet would run as formulas.
  ['Enter', {text: '@SUM(1+1)'}, 'Enter', 'ArrowDown', 'Enter', {text: "=cmd|' /C calc'!A0"}, 'Enter', {text: 's'}],
];

// The table's columns as form-reader --table orders them, by JSON key.
const TABLE_KEYS = ['alias', 'real_name', 'age', 'country', 'sound_card', 'favourite_tracker', 'module_format',
                    'modules_made', 'modules_per_month', 'favourite_player', 'groups', 'bbs', 'voice_number',
                    'where_got_form', 'something_stupid', 'something_smart', 'file'];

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
    const run = nativeRun.runFormHeadless(composerForm, work, steps);
    assert.equal(run.files.length, 1, `the native form saved one file: ${run.stdout}`);
    fs.copyFileSync(path.join(work, run.files[0]), path.join(folder, run.files[0]));
  }
  const good = fs.readFileSync(path.join(folder, fs.readdirSync(folder).sort()[0]));
  // The same applicant again, under another name.
  fs.writeFileSync(path.join(folder, 'again.frm'), good);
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

function native(folder, names, ...options) {
  const csv = runReaderWith(folder, names, '--csv', ...options);
  const json = runReaderWith(folder, names, '--json', ...options);
  const lines = csv.stderr.trim().split('\n').map(line => line.replace(/^form-reader: /, ''));
  return {
    csv: csv.stdout,
    json: json.stdout,
    duplicates: lines.filter(line => line.includes(': the same ')),
    reasons: lines.filter(line => !line.includes(': the same ')),
  };
}

function runReaderWith(folder, names, format, ...options) {
  return nativeRun.runReader(formReader, folder, [...options, ...names], format);
}

async function pageOutputs(page) {
  return page.evaluate(async () => ({
    csv: await (await fetch(document.getElementById('csv').href)).text(),
    json: await (await fetch(document.getElementById('json').href)).text(),
    reasons: Array.from(document.querySelectorAll('#reasons li'), item => item.textContent),
    duplicates: Array.from(document.querySelectorAll('#duplicates li'), item => item.textContent),
    rows: Array.from(document.querySelectorAll('#forms tbody tr'),
                     row => Array.from(row.cells, cell => cell.textContent)),
    head: Array.from(document.querySelectorAll('#forms thead th'), cell => cell.textContent),
  }));
}

function assertLikeNative(fetched, expected) {
  assert.equal(fetched.csv, expected.csv);
  assert.equal(fetched.json, expected.json);
  assert.deepEqual(fetched.reasons, expected.reasons);
  assert.deepEqual(fetched.duplicates, expected.duplicates);
  // The table shows the answers exactly, as the JSON has them.
  assert.deepEqual(fetched.rows, JSON.parse(expected.json).map(form => TABLE_KEYS.map(key => form[key])));
}

test('the reader page reads a folder of forms as form-reader does', async () => {
  const folder = makeFolder();
  const names = fs.readdirSync(folder).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const expected = native(folder, names);
  assert.equal(expected.reasons.length, 6, expected.reasons.join('\n'));
  assert.equal(expected.duplicates.length, 1, 'the copy is named');
  // Cut into two batches, each a mix of forms and faults.
  const first = names.filter((name, i) => i % 2 === 0);
  const second = names.filter((name, i) => i % 2 === 1);

  const server = await harness.serve(site);
  const {browser, close} = await harness.launch();
  try {
    const {page, strayRequests} = await harness.openPage(browser, server.origin);
    await page.goto(`${server.origin}/reader.html`);
    await harness.waitInPage(page, () => document.body.dataset.loaded === '1', 'the reader loaded');
    const input = await page.$('#files');
    await input.uploadFile(...first.map(name => path.join(folder, name)));
    await harness.waitInPage(page, () => document.body.dataset.read === '1', 'the first batch read');
    assertLikeNative(await pageOutputs(page), native(folder, first));
    await input.uploadFile(...second.map(name => path.join(folder, name)));
    await harness.waitInPage(page, () => document.body.dataset.read === '2', 'the second batch read');
    await page.setViewport({width: 1400, height: 700});
    await harness.screenshot(page, 'web-reader.png');

    const fetched = await pageOutputs(page);
    assertLikeNative(fetched, expected);
    assert.deepEqual(fetched.head, ['Alias', 'Real name', 'Age', 'Country', 'Sound card', 'Tracker', 'Format', 'Made',
                                    'Per month', 'Player', 'Groups', 'BBS', 'Voice', 'Got it from', 'Stupid', 'Smart',
                                    'File']);
    assert.equal(fetched.rows.length, APPLICANTS.length + 1);
    // No cell of the CSV can start a formula; the payloads are whole in the table.
    for (const row of parseCsv(fetched.csv)) {
      for (const value of row) assert.ok(!/^[=+\-@\t\r]/.test(value), value);
    }
    assert.ok(fetched.rows.some(row => row[0] === '@SUM(1+1)' && row[1] === "=cmd|' /C calc'!A0"));

    // Another code page reads the same files again.
    await page.select('#codepage', '437');
    await harness.waitInPage(page, () => document.body.dataset.read === '3', 'read again in code page 437');
    const again = await pageOutputs(page);
    const in437 = native(folder, names, '--codepage=437');
    assert.notEqual(in437.json, expected.json, 'the accents differ between the code pages');
    assertLikeNative(again, in437);
    assert.deepEqual(strayRequests(), []);
  } finally {
    await close();
    await server.close();
  }
});
