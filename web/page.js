// Starts a page's program on the canvas: the monitor, its full-screen
// control, what the page does when the program ends, and the ways of
// typing beside a keyboard (a tap, a phone's keyboard, the buttons of keys
// a phone lacks) and of reading beside the picture (the screen as text).
'use strict';

// The screen as text, read from the frames the program publishes: the
// labelled answers it shows (a label is text on a colour of its own, its
// answer the dark area after it or under it; the current one is the label
// in the one colour no other label has), the other lines, and the bottom
// rows, where a program says what it refused or asks.
const COLUMNS = 80;
const ROWS = 25;
const SAID_ROWS = 2;

function readScreen({text, colours}) {
  const background = cell => (colours[cell] >> 4) & 7;
  const counts = new Array(8).fill(0);
  for (let cell = 0; cell < text.length; ++cell) counts[background(cell)] += 1;
  const ground = counts.indexOf(Math.max(...counts));
  // Runs of one colour on each row.
  const runs = [];
  for (let row = 0; row < ROWS; ++row) {
    let start = 0;
    for (let column = 1; column <= COLUMNS; ++column) {
      const at = row * COLUMNS + column;
      if (column < COLUMNS && colours[at] === colours[at - 1]) continue;
      runs.push({row, start, end: column, colour: colours[row * COLUMNS + start],
                 text: text.slice(row * COLUMNS + start, row * COLUMNS + column)});
      start = column;
    }
  }
  const isLabel = run => {
    const back = (run.colour >> 4) & 7;
    return back !== ground && back !== 0 && /\p{L}/u.test(run.text);
  };
  // An answer's area: the dark cells from `column` on, whatever colours its
  // text and its empty cells have.
  const areaAt = (row, column) => {
    if (row >= ROWS || column >= COLUMNS || background(row * COLUMNS + column) !== 0) return null;
    let end = column;
    while (end < COLUMNS && background(row * COLUMNS + end) === 0) ++end;
    return {row, start: column, end};
  };
  const found = [];
  for (const label of runs.filter(isLabel)) {
    let area = null;
    for (let column = label.end; column < Math.min(label.end + 2, COLUMNS) && !area; ++column) {
      area = areaAt(label.row, column);
    }
    if (!area) area = areaAt(label.row + 1, label.start);
    if (area) found.push({label, area, cells: text.slice(area.row * COLUMNS + area.start, area.row * COLUMNS + area.end)});
  }
  // The mark an empty cell of an answer shows: the one most areas end in.
  const ends = new Map();
  for (const {cells} of found) ends.set(cells.at(-1), (ends.get(cells.at(-1)) || 0) + 1);
  const [filler] = [...ends].sort((a, b) => b[1] - a[1]).find(([mark]) => /[^\p{L}\p{N}]/u.test(mark)) || [' '];
  const fields = found.map(({label, area, cells}) => {
    // The answer is its text: the empty cells after it show the filler, or
    // a colour of their own.
    const answerColour = colours[area.row * COLUMNS + area.start];
    let length = 0;
    while (length < cells.length && colours[area.row * COLUMNS + area.start + length] === answerColour) ++length;
    let answer = cells.slice(0, length);
    while (answer.length > 0 && (answer.at(-1) === filler || /\s/u.test(answer.at(-1)))) answer = answer.slice(0, -1);
    return {label: label.text.trim(), labelColour: label.colour, answer: answer.trim(), row: label.row,
            start: label.start, end: label.end, area};
  });
  // The Up and Down order of forms of this kind: down each column in turn.
  fields.sort((a, b) => a.start - b.start || a.row - b.row);
  const colourCount = new Map();
  for (const field of fields) colourCount.set(field.labelColour, (colourCount.get(field.labelColour) || 0) + 1);
  const alone = fields.filter(field => colourCount.get(field.labelColour) === 1);
  const current = fields.length > 1 && alone.length === 1 ? fields.indexOf(alone[0]) : -1;
  // The other text, its frames and rules left out.
  const taken = new Set();
  for (const field of fields) {
    for (let column = field.start; column < field.end; ++column) taken.add(field.row * COLUMNS + column);
    for (let column = field.area.start; column < field.area.end; ++column) taken.add(field.area.row * COLUMNS + column);
  }
  const lineOf = row => Array.from(text.slice(row * COLUMNS, (row + 1) * COLUMNS),
                                   (character, column) => taken.has(row * COLUMNS + column) ? ' ' : character)
    .join('').replace(/[\u2500-\u259f]/gu, ' ').split(/ {3,}/u).map(words => words.trim())
    // A title spaced out letter by letter reads as its words.
    .map(words => /^\S( {1,2}\S)+$/u.test(words) ? words.split(/ {2}/u).map(word => word.replace(/ /gu, '')).join(' ')
                                                  : words)
    .join(' ').replace(/\s+/gu, ' ').trim();
  const lines = [];
  for (let row = 0; row < ROWS - SAID_ROWS; ++row) {
    const line = lineOf(row);
    if (/[\p{L}\p{N}]/u.test(line)) lines.push(line);
  }
  const said = [];
  for (let row = ROWS - SAID_ROWS; row < ROWS; ++row) {
    const line = lineOf(row);
    if (/[\p{L}\p{N}]/u.test(line)) said.push(line);
  }
  return {fields, current, lines, said};
}

// A key of the page's own (a tap, a key button) typed as a keyboard's: a
// key event on the window, where the program listens.
function pressKey(key, code) {
  for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, {key, code, bubbles: true}));
}
const KEYS = {
  Enter: ['Enter', 'Enter'], Escape: ['Escape', 'Escape'], Up: ['ArrowUp', 'ArrowUp'], Down: ['ArrowDown', 'ArrowDown'],
  Backspace: ['Backspace', 'Backspace'], S: ['s', 'KeyS'],
};
const press = name => pressKey(...KEYS[name]);

function startProgram({script, args = [], settings = {}, compiled = null, beforeMain = () => {}, onPrint = () => {},
                       onEnding = () => {}, onExit = () => {}}) {
  // The end of the program is thrown up through the page's callbacks, and
  // from the promise of the call that waited last.
  window.addEventListener('error', event => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });
  window.addEventListener('unhandledrejection', event => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });
  // The monitor goes into the page with its first frame: until then the
  // page says it is loading, rather than showing an empty black box. The
  // canvas is only pixels: beside it the screen as text, and under it an
  // editable element that a tap focuses, so that a phone's keyboard rises.
  const place = document.getElementById('monitor-place');
  const box = document.createElement('div');
  box.id = 'monitor-box';
  const canvas = document.createElement('canvas');
  canvas.id = 'monitor';
  canvas.setAttribute('aria-hidden', 'true');
  const reading = document.createElement('div');
  reading.id = 'screen-text';
  const fieldList = document.createElement('ul');
  fieldList.id = 'screen-fields';
  const lineList = document.createElement('div');
  lineList.id = 'screen-lines';
  const said = document.createElement('div');
  said.id = 'screen-said';
  said.setAttribute('role', 'status');
  said.setAttribute('aria-live', 'polite');
  reading.append(lineList, fieldList, said);
  const typing = document.createElement('textarea');
  typing.id = 'typing';
  typing.tabIndex = -1;
  typing.setAttribute('aria-label', 'Typing into the screen');
  typing.autocomplete = 'off';
  typing.setAttribute('autocapitalize', 'off');
  typing.spellcheck = false;
  box.append(canvas, reading, typing);

  const screen = {fields: [], current: -1, serial: 0, released: false, picture: true};
  const changed = [];
  const nextScreen = (timeout = 1000) => new Promise(resolve => {
    const timer = setTimeout(resolve, timeout);
    changed.push(() => {
      clearTimeout(timer);
      resolve();
    });
  });
  const editing = () => Boolean(window.Module && Module._CfWebTextEntry && Module._CfWebTextEntry());
  const focusInMonitor = () => box.contains(document.activeElement);

  const showScreen = update => {
    const wasFocused = focusInMonitor() && document.activeElement !== typing;
    screen.serial += 1;
    screen.picture = !update.text;
    screen.released = update.released;
    const {fields, current, lines, said: saidLines} = update.text && !update.released ?
      readScreen(update) : {fields: [], current: -1, lines: [], said: []};
    if (!update.text) lines.push('A picture, which has no text.');
    if (update.released && update.text) {
      for (let row = 0; row < ROWS; ++row) {
        const line = update.text.slice(row * COLUMNS, (row + 1) * COLUMNS).trim();
        if (line) lines.push(line);
      }
    }
    // The items stay while the questions do, so that focus stays on them.
    if (fieldList.children.length !== fields.length) {
      fieldList.replaceChildren(...fields.map((_, index) => {
        const item = document.createElement('li');
        const button = document.createElement('button');
        button.type = 'button';
        // Enter or Space on it is the program's key (the key event is
        // taken before it could click): a click is a pointer's or a reader's.
        button.addEventListener('click', () => goToField(index, true));
        item.appendChild(button);
        return item;
      }));
    }
    fields.forEach((field, index) => {
      const button = fieldList.children[index].firstChild;
      const name = field.answer ? `${field.label} ${field.answer}` : `${field.label} (no answer)`;
      if (button.textContent !== name) button.textContent = name;
      if (index === current) button.setAttribute('aria-current', 'true');
      else button.removeAttribute('aria-current');
      button.tabIndex = index === Math.max(current, 0) ? 0 : -1;
    });
    lineList.replaceChildren(...lines.map(line => Object.assign(document.createElement('p'), {textContent: line})));
    const saying = (update.released ? lines : saidLines).join('\n');
    if (said.textContent !== saying) said.textContent = saying;
    screen.fields = fields;
    screen.current = current;
    if (wasFocused || (fields.length > 0 && document.activeElement === document.body)) focusCurrent();
    for (const wake of changed.splice(0)) wake();
  };
  const focusCurrent = () => {
    const item = fieldList.children[Math.max(screen.current, 0)];
    if (item) item.firstChild.focus({preventScroll: true});
    else if (!box.contains(document.activeElement)) box.focus({preventScroll: true});
  };
  box.tabIndex = -1;

  // A question tapped, clicked or chosen from the screen's text: made the
  // current one with the form's own keys, then opened.
  let going = null;
  const until = async (condition, timeout = 1000) => {
    const end = performance.now() + timeout;
    while (!condition() && performance.now() < end) await nextScreen(50);
    return condition();
  };
  const goToField = (target, open) => {
    const go = async () => {
      if (editing()) {
        press('Enter');
        if (!await until(() => !editing())) return;
      }
      // One key at a time, each seen on the screen before the next.
      for (let step = 0; step < 2 * screen.fields.length && screen.current !== target; ++step) {
        if (screen.current < 0) return;
        const before = screen.current;
        press(target < screen.current ? 'Up' : 'Down');
        if (!await until(() => screen.current !== before)) return;
      }
      if (open && screen.current === target && !editing()) press('Enter');
    };
    going = (going || Promise.resolve()).then(go, go);
  };
  canvas.addEventListener('click', event => {
    const rect = canvas.getBoundingClientRect();
    const column = Math.floor((event.clientX - rect.left) / rect.width * COLUMNS);
    const row = Math.floor((event.clientY - rect.top) / rect.height * ROWS);
    if (screen.picture) return;
    // Focused now, within the tap, or a phone raises no keyboard.
    typing.focus({preventScroll: true});
    const index = screen.fields.findIndex(field =>
      (row === field.row && column >= field.start && column < field.end) ||
      (row === field.area.row && column >= field.area.start && column < field.area.end));
    if (index >= 0) goToField(index, true);
  });

  // What a phone's keyboard or an input method commits, typed as keys are.
  typing.addEventListener('beforeinput', event => {
    switch (event.inputType) {
      case 'insertText':
        event.preventDefault();
        if (event.data) Module.cfType(event.data);
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        event.preventDefault();
        press('Enter');
        break;
      case 'deleteContentBackward':
        event.preventDefault();
        press('Backspace');
        break;
      default:
        break;
    }
  });
  typing.addEventListener('compositionend', event => {
    if (event.data) Module.cfType(event.data);
    typing.value = '';
  });
  typing.addEventListener('input', event => {
    if (event.isComposing) return;
    const text = typing.value;
    typing.value = '';
    if (text && Module.cfType) Module.cfType(text);
  });

  // Keys typed on a control of the page are the control's (Enter on a
  // button presses it): the program's key listeners, which it sets on the
  // window, hear only the keys typed on the monitor or on nothing at all.
  const onMonitor = event => {
    const target = event.target;
    return target === window || target === document.body || target === document.documentElement ||
      box.contains(target);
  };
  const programListeners = new WeakMap();
  const addListener = window.addEventListener;
  const removeListener = window.removeEventListener;
  window.addEventListener = function (type, listener, options) {
    if (/^key/.test(type) && typeof listener === 'function') {
      if (!programListeners.has(listener)) {
        programListeners.set(listener, function (event) {
          return onMonitor(event) ? listener.call(this, event) : undefined;
        });
      }
      return addListener.call(this, type, programListeners.get(listener), options);
    }
    return addListener.call(this, type, listener, options);
  };
  window.removeEventListener = function (type, listener, options) {
    return removeListener.call(this, type, programListeners.get(listener) || listener, options);
  };
  // Tab is the program's (the form moves down its questions with it), but
  // past the last question or before the first it leaves the monitor, as
  // between a page's controls; an answer open there is kept, as Enter keeps it.
  addListener.call(window, 'keydown', event => {
    if (!onMonitor(event)) return;
    if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
    const last = screen.fields.length - 1;
    const leaving = screen.current < 0 || (event.shiftKey ? screen.current === 0 : screen.current === last);
    if (!leaving) return;
    event.stopImmediatePropagation();
    if (screen.current >= 0 && editing()) press('Enter');
  }, true);

  // The keys a phone lacks, on touch screens; a press keeps the phone's
  // keyboard where it is.
  const touchKeys = document.createElement('div');
  touchKeys.id = 'touch-keys';
  touchKeys.setAttribute('aria-label', 'Keys');
  touchKeys.setAttribute('role', 'group');
  for (const [name, label] of [['Enter', 'Enter'], ['Escape', 'Esc'], ['Up', '\u2191 Up'], ['Down', '\u2193 Down'],
                               ['Save', 'Save']]) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.dataset.key = name;
    button.addEventListener('mousedown', event => event.preventDefault());
    button.addEventListener('click', () => {
      if (name !== 'Save') {
        press(name);
        return;
      }
      // Save is the form's S, on the form itself: an open answer is kept first.
      if (editing()) press('Enter');
      press('S');
    });
    touchKeys.appendChild(button);
  }
  const showTouchKeys = () => document.body.classList.add('touch');
  if (navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches) showTouchKeys();
  window.addEventListener('touchstart', showTouchKeys, {once: true, passive: true});

  // A paste is cut to the room of the answer it goes into: the page says so.
  let pasted = 0;
  window.addEventListener('paste', event => {
    pasted = event.clipboardData ? Array.from(event.clipboardData.getData('text')).length : 0;
  }, true);
  const notice = document.createElement('p');
  notice.id = 'notice';
  notice.setAttribute('role', 'status');

  const fullScreen = document.getElementById('full-screen');
  if (fullScreen) fullScreen.addEventListener('click', () => box.requestFullscreen());
  window.cfMonitor = {frames: 0, lastFrame: -1, screen};
  let shownFirst = false;
  let heldText = null;
  window.Module = {
    canvas,
    arguments: args,
    // What the program prints: the page's log, and the backend's queue for
    // the text screen once the program has given the display back.
    cfPrinted: [],
    print: text => {
      Module.cfPrinted.push(text);
      console.log(text);
      onPrint(text);
    },
    printErr: text => console.warn(text),
    cfEnding: () => onEnding(),
    // The text waits until the first frame is on the screen: the picture
    // is not held back by the work of the text beside it.
    cfOnScreenText: update => {
      if (shownFirst) {
        showScreen(update);
        return;
      }
      const waiting = !heldText;
      heldText = update;
      if (!waiting) return;
      requestAnimationFrame(() => setTimeout(() => {
        shownFirst = true;
        showScreen(heldText);
      }, 0));
    },
    cfOnPasteCut: kept => {
      notice.textContent = `Pasted ${kept} of ${Math.max(pasted, kept)} characters: as many as the answer has room for.`;
    },
    // Frames drawn, and the VGA frame of the last, for the tests and
    // benchmarks; kept out of the document, whose change would cost a style
    // pass a frame.
    cfOnFrame: frame => {
      if (!box.isConnected) {
        place.replaceWith(box);
        box.after(touchKeys, notice);
        box.focus({preventScroll: true});
      }
      window.cfMonitor.frames += 1;
      window.cfMonitor.lastFrame = frame;
    },
    onExit: status => onExit(status),
    // The program's code, when the page began to compile it while it loaded.
    ...(compiled ? {
      instantiateWasm: (imports, receive) => {
        compiled.then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
          .catch(error => console.warn(`The program could not start: ${error}`));
        return {};
      },
    } : {}),
    onRuntimeInitialized: () => Promise.resolve().then(beforeMain).catch(error => console.warn(error))
      .then(() => Module.callMain(args)),
    ...settings,
  };
  const tag = document.createElement('script');
  tag.src = script;
  document.body.appendChild(tag);
}
