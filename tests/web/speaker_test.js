// The speaker in the page: nothing is started before the page's first
// gesture (the browsers' autoplay rule); from it on, the tone the program
// sets is the oscillator's frequency with the gain open, and switching it
// off shuts the gain. A tone set before the gesture sounds once it comes,
// and one already switched off by then does not.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const harness = require('./harness');

const pages = harness.requireSetting('CF_WEB_TEST_PAGES', 'the browser tests\' pages');

// What the page's Web Audio is doing, as the backend set it up.
function audioState() {
  const tone = Module.cfTone;
  return {
    started: Module.cfAudio !== undefined,
    running: Module.cfAudio !== undefined && Module.cfAudio.state === 'running',
    hertz: tone ? tone.oscillator.frequency.value : null,
    gain: tone ? tone.gain.gain.value : null,
    pending: Module.cfPendingTone,
  };
}

// Waits until the audio reads as `expected` (a tone's frequency, and
// whether the gain is open); the audio thread applies a change within a
// render quantum of the context's clock.
async function waitForTone(page, expected, what) {
  await harness.waitInPage(page, ({hertz, sounding}) => {
    const tone = Module.cfTone;
    if (!tone || Module.cfAudio.state !== 'running') return false;
    const open = tone.gain.gain.value > 0;
    return open === sounding && (!sounding || Math.abs(tone.oscillator.frequency.value - hertz) < 0.01);
  }, what, 20000, expected);
}

test('the program\'s tone reaches Web Audio after the first gesture', async t => {
  const server = await harness.serve(pages);
  const {browser, close} = await harness.launch();
  try {
    await t.test('a tone set before the gesture sounds at it, then follows the program', async () => {
      const {page, errors} = await harness.openPage(browser, server.origin);
      await page.goto(`${server.origin}/tone.html`);
      await harness.waitInPage(page, () => window.Module && Module.cfPendingTone === 440, 'the program\'s first tone');
      const before = await page.evaluate(audioState);
      assert.deepEqual(before, {started: false, running: false, hertz: null, gain: null, pending: 440},
                       'nothing started before a gesture');
      // A key the program does nothing with: the gesture alone.
      await harness.pressKey(page, {key: 'x', code: 'KeyX'});
      await waitForTone(page, {hertz: 440, sounding: true}, 'the first tone at the gesture');
      assert.equal(await page.evaluate(() => Module.cfTone.oscillator.type), 'square', 'the PC speaker\'s wave');
      await harness.pressKey(page, {key: 'o', code: 'KeyO'});
      await waitForTone(page, {hertz: 440, sounding: false}, 'the tone switched off');
      await harness.pressKey(page, {key: 't', code: 'KeyT'});
      await waitForTone(page, {hertz: 880, sounding: true}, 'the new tone');
      await harness.pressKey(page, {key: 'o', code: 'KeyO'});
      await waitForTone(page, {hertz: 880, sounding: false}, 'the new tone switched off');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a tone switched off before the gesture stays silent at it', async () => {
      const {page, errors} = await harness.openPage(browser, server.origin);
      await page.goto(`${server.origin}/tone.html?brief`);
      await harness.waitInPage(page, () => window.Module && Module.cfPendingTone === 0, 'the brief tone over');
      assert.equal(await page.evaluate(() => Module.cfAudio), undefined, 'nothing started before a gesture');
      // A click on the page is the gesture this time.
      await page.mouse.click(5, 5);
      await waitForTone(page, {hertz: 0, sounding: false}, 'the audio started, silent');
      // Then the program's next tone sounds as ever.
      await harness.pressKey(page, {key: 't', code: 'KeyT'});
      await waitForTone(page, {hertz: 880, sounding: true}, 'the tone after the gesture');
      assert.deepEqual(errors, []);
      await page.close();
    });
  } finally {
    await close();
    await server.close();
  }
});
