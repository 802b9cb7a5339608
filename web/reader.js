// The reader page: each file's bytes go to the reader's own code compiled
// in (form-reader.js), which gives the answers or the reason the file is not
// a form; the table, the CSV and the JSON are its outputs.
'use strict';

let labels = [];
const urls = {};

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

// As form-reader does with a directory: in name order, by the bytes.
function byName(a, b) {
  const left = new TextEncoder().encode(a.name);
  const right = new TextEncoder().encode(b.name);
  for (let i = 0; i < Math.min(left.length, right.length); ++i) {
    if (left[i] !== right[i]) return left[i] - right[i];
  }
  return left.length - right.length;
}

async function readFiles(files) {
  const codePage = Number(document.getElementById('codepage').value);
  const sorted = Array.from(files).sort(byName);
  const table = document.getElementById('forms');
  const body = table.tBodies[0];
  const reasons = document.getElementById('reasons');
  call('ReaderClear');
  body.replaceChildren();
  reasons.replaceChildren();
  const limit = Module._ReaderReadLimit();
  for (const file of sorted) {
    let result;
    try {
      const bytes = new Uint8Array(await file.slice(0, limit).arrayBuffer());
      const at = Module._malloc(Math.max(1, bytes.length));
      Module.HEAPU8.set(bytes, at);
      result = JSON.parse(call('ReaderAdd', file.name, at, bytes.length, codePage));
      Module._free(at);
    } catch (error) {
      // A folder dropped, or a file gone since it was chosen.
      result = {good: false, reason: `cannot read: ${error.message}`};
    }
    if (result.good) {
      const row = document.createElement('tr');
      cell(row, file.name);
      for (const answer of result.answers) cell(row, answer);
      body.appendChild(row);
    } else {
      const item = document.createElement('li');
      item.className = 'reason';
      item.textContent = `${file.name}: ${result.reason}`;
      reasons.appendChild(item);
    }
  }
  table.hidden = body.rows.length === 0;
  offer('csv', call('ReaderCsv'), 'text/csv');
  offer('json', call('ReaderJson'), 'application/json');
  const ready = document.getElementById('ready');
  ready.textContent = `${body.rows.length} read, ${reasons.children.length} not forms`;
  ready.hidden = false;
  document.body.dataset.read = String(Number(document.body.dataset.read || 0) + 1);
}

window.Module = {
  onRuntimeInitialized: () => {
    labels = JSON.parse(call('ReaderLabels'));
    const head = document.getElementById('forms').tHead;
    const row = document.createElement('tr');
    cell(row, 'File', 'th');
    for (const label of labels) cell(row, label, 'th');
    head.appendChild(row);
    const input = document.getElementById('files');
    input.addEventListener('change', () => readFiles(input.files));
    const drop = document.getElementById('drop');
    drop.addEventListener('dragover', event => {
      event.preventDefault();
      drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', event => {
      event.preventDefault();
      drop.classList.remove('over');
      readFiles(event.dataTransfer.files);
    });
    document.body.dataset.loaded = '1';
  },
};
