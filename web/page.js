// Starts a page's program on the canvas: the monitor, its full-screen
// control, and what the page does when the program ends.
'use strict';

function startProgram({script, args = [], onExit = () => {}}) {
  const canvas = document.getElementById('monitor');
  canvas.addEventListener('pointerdown', () => canvas.focus());
  const fullScreen = document.getElementById('full-screen');
  if (fullScreen) fullScreen.addEventListener('click', () => canvas.requestFullscreen());
  window.Module = {
    canvas,
    arguments: args,
    print: text => console.log(text),
    printErr: text => console.warn(text),
    onExit: status => onExit(status),
    onRuntimeInitialized: () => Module.callMain(args),
  };
  const tag = document.createElement('script');
  tag.src = script;
  document.body.appendChild(tag);
}
