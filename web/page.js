// Starts a page's program on the canvas: the monitor, its full-screen
// control, and what the page does when the program ends.
'use strict';

function startProgram({script, args = [], settings = {}, onPrint = () => {}, onEnding = () => {}, onExit = () => {}}) {
  // The end of the program is thrown up through the page's callbacks.
  window.addEventListener('error', event => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });
  // The monitor goes into the page with its first frame: until then the
  // page says it is loading, rather than showing an empty black box.
  const canvas = document.createElement('canvas');
  canvas.id = 'monitor';
  canvas.tabIndex = 0;
  canvas.addEventListener('pointerdown', () => canvas.focus());
  const place = document.getElementById('monitor-place');
  const fullScreen = document.getElementById('full-screen');
  if (fullScreen) fullScreen.addEventListener('click', () => canvas.requestFullscreen());
  window.cfMonitor = {frames: 0, lastFrame: -1};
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
    // Frames drawn, and the VGA frame of the last, for the tests and
    // benchmarks; kept out of the document, whose change would cost a style
    // pass a frame.
    cfOnFrame: frame => {
      if (!canvas.isConnected) {
        place.replaceWith(canvas);
        canvas.focus();
      }
      window.cfMonitor.frames += 1;
      window.cfMonitor.lastFrame = frame;
    },
    onExit: status => onExit(status),
    onRuntimeInitialized: () => Module.callMain(args),
    ...settings,
  };
  const tag = document.createElement('script');
  tag.src = script;
  document.body.appendChild(tag);
}
