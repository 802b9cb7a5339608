#!/usr/bin/env node
// The benchmark's JSON lines (standard input) as one table, the web build
// beside the peer and the goals.
'use strict';
const lines = require('node:fs').readFileSync(0, 'utf8').trim().split('\n').map(line => JSON.parse(line));
const of = program => lines.find(line => line.program === program) || {};
const [form, fill, blank, wait, peerFill, fade, floor, formShown, peerShown] =
  ['FORM', 'FILL-TWIN', 'BLANK', 'WAIT', 'FILL', 'FADE', 'FLOOR', 'FORM-SHOWN', 'FILL-SHOWN'].map(of);
const mb = bytes => `${(bytes / 1e6).toFixed(3)} MB`;
const rows = [
  ['bytes loaded before the first frame', mb(wait.page_bytes), mb(form.page_bytes), `at most ${mb(wait.page_bytes / 10)}`],
  ['navigation to the first frame on the screen (median of 5)', `${peerShown.shown_ms} ms`,
   `${formShown.shown_ms} ms`, `at most ${Math.round(peerShown.shown_ms / 3)} ms`],
  ['the same by the page\'s probe (canvas in the page; js-dos: FILL\'s picture, WAIT\'s mode set)',
   `${peerShown.probe_ms} ms, ${wait.first_frame_ms} ms`, `${formShown.probe_ms} ms`, '-'],
  ['CPU while the form waits for a key (empty page: ' + blank.cpu_percent + ' %)', `${wait.cpu_percent} %`,
   `${form.cpu_percent} %`, `at most ${(blank.cpu_percent + 0.5).toFixed(1)} %`],
  ['CPU with the whole picture changed every frame', `${peerFill.cpu_percent} %`, `${fill.cpu_percent} %`,
   `at most ${(peerFill.cpu_percent / 10).toFixed(1)} %`],
  ['the same, script alone putting each picture (no program)', '-', `${floor.cpu_percent} %`, '-'],
  ['a 64-step fade (its 64th step changes no colour, so 63 drawn)', '-',
   `${fade.fade_frames} frames drawn, ${fade.fade_ms} ms`, '64 frames, 904.1 to 922.3 ms'],
];
console.log('| Measure | js-dos | this build | Goal |');
console.log('|---|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
const offsite = lines.reduce((sum, line) => sum + (line.offsite_requests || 0), 0);
console.log(`\nRequests that left 127.0.0.1: ${offsite}`);
