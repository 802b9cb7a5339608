// The reader page: each file's bytes go to the reader's own code compiled
// in (form-reader.js), which gives the answers or the reason the file is not
// a form; the table, the CSV, the JSON and the duplicates are its outputs.
// Every batch of files chosen or dropped joins those before, and all are
// read again when the code page changes.
'use strict';

let columns = [];
const urls = {};
const chosen = new Map();  // file name → File; a name chosen again is the newer file
let reading = 0;  // the latest reading; an older one still going stops

function call(name, ...args) {
  const types = args.map(arg => (typeof arg === 'string' ? 'string' : 'number'));
  return Module.ccall(name, 'string', types, args);
}

function offer(id, text, type) {
  const link = document.getElementById(id);
  if (urls[id]) URL.revokeObjectURL(urls[id]);
  urls[id] = URL.createObjectURL(new Blob([text], {type}));
  link.href = urls[id];
  link.hidden = false;
}

function cell(row, text, tag = 'td') {
  const element = document.createElement(tag);
  element.textContent = text;
  row.appendChild(element);
}

function listItem(list, text, className) {
  const item = document.createElement('li');
  if (className) item.className = className;
  item.textContent = text;
  list.appendChild(item);
}

// As form-reader does with a directory: in name order, by the bytes.
function byName(a, b) {
  const left = new TextEncoder().encode(a.name);
  const right = new TextEncoder().encode(b.name);
  for (let i = 0; i < Math.min(left.length, right.length); ++i) {
    if (left[i] !== right[i]) return left[i] - right[i];
  }
  return left.length - right.length;
}

// The first bytes of a file, no more than a form can be; or why it cannot be read.
async function bytesOf(file, limit) {
  try {
    return {bytes: new Uint8Array(await file.slice(0, limit).arrayBuffer())};
  } catch (error) {
    // A folder dropped, or a file gone since it was chosen.
    return {reason: `cannot read: ${error.message}`};
  }
}

function readBytes(name, bytes, codePage) {
  const at = Module._malloc(Math.max(1, bytes.length));
  Module.HEAPU8.set(bytes, at);
  const result = JSON.parse(call('ReaderAdd', name, at, bytes.length, codePage));
  Module._free(at);
  return result;
}

async function readAll() {
  const mine = ++reading;
  const codePage = Number(document.getElementById('codepage').value);
  const sorted = Array.from(chosen.values()).sort(byName);
  const limit = Module._ReaderReadLimit();
  const contents = [];
  for (const file of sorted) {
    contents.push(await bytesOf(file, limit));
    if (mine !== reading) return;
  }
  // From here on nothing waits, so the module's forms are exactly these.
  call('ReaderClear');
  const rows = [];
  const reasons = [];
  sorted.forEach((file, i) => {
    const result = contents[i].bytes ? readBytes(file.name, contents[i].bytes, codePage)
                                     : {good: false, reason: contents[i].reason};
    if (result.good) {
      rows.push(columns.map(column => (column.answer < 0 ? file.name : result.answers[column.answer])));
    } else {
      reasons.push(`${file.name}: ${result.reason}`);
    }
  });
  const table = document.getElementById('forms');
  const body = table.tBodies[0];
  body.replaceChildren();
  for (const cells of rows) {
    const row = document.createElement('tr');
    for (const text of cells) cell(row, text);
    body.appendChild(row);
  }
  table.hidden = rows.length === 0;
  const reasonList = document.getElementById('reasons');
  reasonList.replaceChildren();
  for (const reason of reasons) listItem(reasonList, reason, 'reason');
  const duplicates = document.getElementById('duplicates');
  duplicates.replaceChildren();
  for (const line of JSON.parse(call('ReaderDuplicates'))) listItem(duplicates, line);
  offer('csv', call('ReaderCsv'), 'text/csv');
  offer('json', call('ReaderJson'), 'application/json');
  document.getElementById('csv-rule').hidden = false;
  document.getElementById('clear').hidden = false;
  const ready = document.getElementById('ready');
  ready.textContent = `${rows.length} read, ${reasons.length} not forms`;
  ready.hidden = false;
  document.body.dataset.read = String(Number(document.body.dataset.read || 0) + 1);
}

function add(files) {
  for (const file of files) chosen.set(file.name, file);
  return readAll();
}

function clear() {
  ++reading;
  chosen.clear();
  call('ReaderClear');
  document.getElementById('forms').tBodies[0].replaceChildren();
  document.getElementById('forms').hidden = true;
  for (const id of ['reasons', 'duplicates']) document.getElementById(id).replaceChildren();
  for (const id of ['csv', 'json', 'csv-rule', 'clear', 'ready']) document.getElementById(id).hidden = true;
  document.getElementById('files').value = '';
}

window.Module = {
  onRuntimeInitialized: () => {
    columns = JSON.parse(call('ReaderTableColumns'));
    const head = document.getElementById('forms').tHead;
    const row = document.createElement('tr');
    for (const column of columns) cell(row, column.heading, 'th');
    head.appendChild(row);
    const input = document.getElementById('files');
    input.addEventListener('change', () => add(input.files));
    document.getElementById('codepage').addEventListener('change', () => {
      if (chosen.size > 0) readAll();
    });
    document.getElementById('clear').addEventListener('click', clear);
    const drop = document.getElementById('drop');
    drop.addEventListener('dragover', event => {
      event.preventDefault();
      drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', event => {
      event.preventDefault();
      drop.classList.remove('over');
      add(event.dataTransfer.files);
    });
    document.body.dataset.loaded = '1';
  },
};
