// The forms saved in this browser (IndexedDB), so that a reload or a closed
// tab loses none: each is kept until downloaded from the list or cleared.
'use strict';

function openStore() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('composer-form', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('forms', {keyPath: 'name'});
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function withForms(mode, work) {
  const db = await openStore();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction('forms', mode);
    const result = work(transaction.objectStore('forms'));
    transaction.oncomplete = () => resolve(result.result);
    transaction.onerror = () => reject(transaction.error);
  });
}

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
