// The native programs the pages are compared with, run headless.
'use strict';

const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// Keys as the headless PC reads them: PC key bytes on standard input.
const KEY_BYTES = {
  Enter: [13], Escape: [27], Backspace: [8],
  ArrowUp: [0, 0x48], ArrowDown: [0, 0x50], ArrowLeft: [0, 0x4B], ArrowRight: [0, 0x4D],
  'Alt+y': [0, 0x15],
};
// The few letters outside ASCII the tests type: code page 850 bytes, the
// same in 437 but for § and ³ (⌡ and ⁿ there).
const CODE_PAGE_BYTES = {'é': 0x82, 'à': 0x85, 'ç': 0x87, 'è': 0x8A, '£': 0x9C, '§': 0xF5, '³': 0xFC};

// A step is a named key ("Enter", "Alt+y"), {text}, or {untypable}: a
// character the code page lacks, which has no bytes.
function keyBytes(steps) {
  return keyScript(steps).bytes;
}

// The bytes, and where among them each untypable character comes.
function keyScript(steps) {
  const bytes = [];
  const untypableAt = [];
  for (const step of steps) {
    if (step.untypable !== undefined) {
      untypableAt.push(bytes.length);
      continue;
    }
    if (typeof step === 'string') {
      if (!KEY_BYTES[step]) throw new Error(`no bytes for the key ${step}`);
      bytes.push(...KEY_BYTES[step]);
      continue;
    }
    for (const character of step.text) {
      const code = character.codePointAt(0);
      bytes.push(code < 0x80 ? code : CODE_PAGE_BYTES[character]);
    }
  }
  return {bytes: Buffer.from(bytes), untypableAt};
}

// Runs the form headless in `directory` with those keys; the files it saved.
function runFormHeadless(program, directory, steps, codePage = '850') {
  const result = spawnSync(program, ['--codepage', codePage], {
    cwd: directory, input: keyBytes(steps), env: {...process.env, CF_BACKEND: 'headless'}, timeout: 20000,
  });
  if (result.error) throw result.error;
  return {status: result.status, stdout: result.stdout.toString('utf8'),
          files: fs.readdirSync(directory).filter(name => /\.frm$/i.test(name))};
}

function runReader(program, directory, names, format) {
  const result = spawnSync(program, [format, ...names], {cwd: directory, timeout: 20000});
  if (result.error) throw result.error;
  return {status: result.status, stdout: result.stdout.toString('utf8'), stderr: result.stderr.toString('utf8')};
}

module.exports = {keyBytes, keyScript, runFormHeadless, runReader, execFileSync, path};
