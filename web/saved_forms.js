// The forms saved in this browser (IndexedDB), so that a reload or a closed
// tab loses none: each is kept until downloaded from the list or cleared.
'use strict';

// Beside them, the program's save folder as it last was ('folder'): the
// files it writes there while answers are unsaved come back after a reload.
let store = null;
function openStore() {
  store = store || new Promise((resolve, reject) => {
    const request = indexedDB.open('composer-form', 2);
    request.onupgradeneeded = () => {
      for (const name of ['forms', 'folder']) {
        if (!request.result.objectStoreNames.contains(name)) request.result.createObjectStore(name, {keyPath: 'name'});
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  return store;
}

async function withStore(name, mode, work) {
  const db = await openStore();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(name, mode);
    const result = work(transaction.objectStore(name));
    transaction.oncomplete = () => resolve(result && result.result);
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}
const withForms = (mode, work) => withStore('forms', mode, work);

const keepForm = (name, bytes) =>
  withForms('readwrite', store => store.put({name, bytes: new Uint8Array(bytes), saved: Date.now()}));
const forgetForm = name => withForms('readwrite', store => store.delete(name));
const savedForms = () => withForms('readonly', store => store.getAll());

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function showSavedForms() {
  const list = document.getElementById('saved');
  const forms = await savedForms();
  list.replaceChildren();
  for (const form of forms) {
    const item = document.createElement('li');
    item.dataset.name = form.name;
    const get = document.createElement('button');
    get.textContent = `Download ${form.name}`;
    get.addEventListener('click', async () => {
      download(form.name, form.bytes);
      await forgetForm(form.name);
      showSavedForms();
    });
    const clear = document.createElement('button');
    clear.textContent = 'Clear';
    clear.addEventListener('click', async () => {
      await forgetForm(form.name);
      showSavedForms();
    });
    item.append(get, ' ', clear);
    list.appendChild(item);
  }
  if (forms.length === 0) list.textContent = 'None.';
}

// The save folder kept: its files written back before the program starts,
// and each change to them (a file closed after writing, removed or renamed)
// kept at once. The forms the program saved are the list's above, not the
// folder's. keepFolder() returns the state of the keeping.
const FOLDER_SKIPS = /\.frm$/i;
const folderKept = () => withStore('folder', 'readonly', store => store.getAll()).catch(() => []);
// Whether the folder kept may hold files, known at once: when it holds none
// (most visits), the program starts without waiting for the store.
const FOLDER_MARK = 'composer-form-folder-kept';
function folderMayHoldFiles() {
  try {
    return localStorage.getItem(FOLDER_MARK) !== 'empty';
  } catch {
    return true;
  }
}
function markFolder(files) {
  try {
    if (files > 0) localStorage.removeItem(FOLDER_MARK);
    else localStorage.setItem(FOLDER_MARK, 'empty');
  } catch {
    // the store is still read at every start
  }
}

function keepFolder(FS, files) {
  const folder = FS.cwd();
  for (const {name, bytes, modified} of files) {
    try {
      FS.writeFile(`${folder}/${name}`, bytes);
      // When it was written, for the program that tells it.
      if (modified) FS.utime(`${folder}/${name}`, modified, modified);
    } catch (error) {
      console.warn(`${name} could not be put back: ${error}`);
    }
  }
  const kept = new Map(files.map(({name, bytes}) => [name, bytes]));
  // pending: a change not yet read; writing: one on its way to the store;
  // failed: the last could not be kept.
  const state = {pending: false, writing: false, failed: false, reading: false};
  const same = (a, b) => a && b && a.length === b.length && a.every((byte, i) => byte === b[i]);
  const now = () => {
    state.reading = true;
    try {
      const files = new Map();
      for (const name of FS.readdir(folder)) {
        if (name === '.' || name === '..' || FOLDER_SKIPS.test(name)) continue;
        const path = `${folder}/${name}`;
        const stat = FS.stat(path);
        if (FS.isFile(stat.mode)) files.set(name, {bytes: FS.readFile(path), modified: stat.mtime.getTime()});
      }
      return files;
    } finally {
      state.reading = false;
    }
  };
  let running = Promise.resolve();
  const keep = () => {
    if (state.pending || state.reading) return;
    state.pending = true;
    // After the call that changed the folder has returned; one at a time.
    running = running.then(() => new Promise(resolve => setTimeout(resolve, 0))).then(async () => {
      state.pending = false;
      state.writing = true;
      try {
        const files = now();
        const changes = [];
        for (const [name, file] of files) if (!same(kept.get(name), file.bytes)) changes.push([name, file]);
        const gone = [...kept.keys()].filter(name => !files.has(name));
        if (changes.length === 0 && gone.length === 0) return;
        if (changes.length > 0) markFolder(changes.length);
        await withStore('folder', 'readwrite', store => {
          for (const [name, {bytes, modified}] of changes) store.put({name, bytes: new Uint8Array(bytes), modified});
          for (const name of gone) store.delete(name);
        });
        for (const [name, {bytes}] of changes) kept.set(name, bytes);
        for (const name of gone) kept.delete(name);
        markFolder(kept.size);
        state.failed = false;
      } catch (error) {
        state.failed = true;
        console.warn(`The save folder could not be kept in this browser: ${error}`);
      } finally {
        state.writing = false;
      }
    });
  };
  for (const call of ['close', 'unlink', 'rename']) {
    const original = FS[call];
    FS[call] = (...args) => {
      const result = original.apply(FS, args);
      keep();
      return result;
    };
  }
  // Leaving with a change not yet kept, or one that could not be, is asked about.
  window.addEventListener('beforeunload', event => {
    if (!state.pending && !state.writing && !state.failed) return;
    event.preventDefault();
    event.returnValue = '';
  });
  return state;
}
