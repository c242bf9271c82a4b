'use strict';
// The page around the run-time (mox.js): it chooses a game (one of the
// bundled ones, or the player's own files), puts the game's files into the
// run-time's file system, keeps what the game writes (saves, high scores)
// in the browser's IndexedDB, scales the canvas by whole factors, and shows
// what the game prints and the error that stops it.
//
// Settings in the page's address, for scripted runs (all optional):
//   game=NAME        a bundled game (games/games.json), started at once
//   seed=N           MOX_SEED: the game's random numbers
//   input=SCRIPT     MOX_INPUT: the input script itself, lines separated by newlines
//   frames=N         MOX_FRAMES: the game ends after N frames
//   capture=1,10,50  MOX_CAPTURE_FRAMES: those frames are captured; their
//                    SHA-256 hashes appear in #hashes when the game ends
//   unpaced=1        MOX_UNPACED: frames back to back (still one per turn of the browser)
//   soundhash=N      MOX_SOUND_HASH: the hash of N frames of the sound effects' mix
//                    appears in the output ("Sound hash: 0x...")
//   fresh=1          the game's saved files are forgotten first
//   scale=N          a fixed whole scale instead of the largest that fits

// Everything but Module is kept out of the global scope, which mox.js shares.
(() => {
const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const savesRoot = '/saves';
let runtimeReady = false;
let started = false;  // the run-time runs one game per page load
let games = [];
let errorLines = [];
let noticeLines = [];
let syncTimer = null;
let gameOver = false;

function setStatus(text) { $('status').textContent = text; }

function output(text, isError) {
  const log = $('log');
  log.textContent += text + '\n';
  if (log.textContent.length > 200000) log.textContent = log.textContent.slice(-100000);
  // The error that stops a game: its line and the lines that place it.
  if (/^Error: /.test(text) || errorLines.length && /^ {2}/.test(text)) errorLines.push(text);
  if (/plug-ins are not available in the browser/.test(text)) {
    noticeLines.push(text);
    showError(noticeLines.join('\n'));
  }
  if (isError && /^(A process ran|Unable to|mox: )/.test(text)) errorLines.push(text);
}

function showError(text) {
  $('error').textContent = text;
  $('error').hidden = !text;
}

// Whatever goes wrong in the page itself is shown too.
window.addEventListener('error', (e) => {
  if (/ResizeObserver/.test(e.message)) return;
  showError('The page failed: ' + e.message);
  if (e.error && e.error.stack) output(e.error.stack, true);
});
window.addEventListener('unhandledrejection', (e) => showError('The page failed: ' + e.reason));

window.Module = {
  canvas: canvas,
  keyboardListeningElement: canvas,
  print: (text) => output(text, false),
  printErr: (text) => output(text, true),
  // The settings, before the run-time's C library reads its environment.
  preRun: [() => {
    const ENV = window.Module.ENV;
    ENV.MOX_NO_SPLASH = '1';
    ENV.MOX_SCALE = '1';  // the page scales the canvas
    const copy = {seed: 'MOX_SEED', frames: 'MOX_FRAMES', unpaced: 'MOX_UNPACED', soundhash: 'MOX_SOUND_HASH'};
    for (const key in copy) if (params.get(key)) ENV[copy[key]] = params.get(key);
    if (params.get('input') !== null) ENV.MOX_INPUT = '/mox/input.txt';
    if (params.get('capture')) {
      ENV.MOX_CAPTURE = '/mox/capture';
      ENV.MOX_CAPTURE_FRAMES = params.get('capture');
    }
  }],
  onRuntimeInitialized: () => {
    runtimeReady = true;
    setStatus('Choose a game and press Play, or open your own.');
    if (params.get('game')) playBundled(params.get('game'));
  },
  onExit: (status) => ended(status),
};
const Module = window.Module;

// ---- the canvas: whole factors, 4:3 at 5 x 6 blocks for 16:10 modes ----

function layout() {
  const w = canvas.width, h = canvas.height;
  if (!w || !h) return;
  const stage = $('stage');
  const full = document.fullscreenElement === stage;
  const areaW = full ? window.innerWidth : Math.max(320, stage.clientWidth);
  const areaH = full ? window.innerHeight : Math.max(200, window.innerHeight - 160);
  let ux = 1, uy = 1;
  if ($('aspect').checked && w * 10 === h * 16) ux = 5, uy = 6;
  let k = Math.floor(Math.min(areaW / (w * ux), areaH / (h * uy)));
  const fixed = parseInt(params.get('scale'), 10);
  if (fixed >= 1) k = fixed, ux = uy = 1;
  k = Math.max(1, k);
  canvas.style.width = (w * ux * k) + 'px';
  canvas.style.height = (h * uy * k) + 'px';
}
new ResizeObserver(layout).observe($('stage'));
new MutationObserver(layout).observe(canvas, {attributes: true, attributeFilter: ['width', 'height']});
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);
$('aspect').addEventListener('change', () => {
  localStorage.setItem('mox-aspect', $('aspect').checked ? '1' : '0');
  layout();
});
$('aspect').checked = localStorage.getItem('mox-aspect') === '1';
$('fullscreen').addEventListener('click', () => {
  $('stage').requestFullscreen().then(() => canvas.focus()).catch(() => {});
});
$('stop').addEventListener('click', () => {
  if (started) Module._mox_web_stop();
});

// ---- files ----

function mkdirs(path) {
  let at = '';
  for (const part of path.split('/').filter(Boolean)) {
    at += '/' + part;
    if (!Module.FS.analyzePath(at).exists) Module.FS.mkdir(at);
  }
}

function syncSaves(populate) {
  return new Promise((resolve) => Module.FS.syncfs(populate, (err) => {
    if (err) output('Saving in the browser failed: ' + err, true);
    resolve();
  }));
}

// The game's folder keeps what the game wrote in earlier visits; its own
// files are written over with the ones it comes with.
async function prepareFolder(name, files) {
  const FS = Module.FS;
  mkdirs(savesRoot);
  FS.mount(Module.IDBFS, {}, savesRoot);
  await syncSaves(true);
  const folder = savesRoot + '/' + name.replace(/[^A-Za-z0-9._-]/g, '_');
  if (params.get('fresh') === '1' && FS.analyzePath(folder).exists) {
    for (const entry of FS.readdir(folder)) {
      if (entry !== '.' && entry !== '..' && FS.isFile(FS.stat(folder + '/' + entry).mode)) FS.unlink(folder + '/' + entry);
    }
  }
  mkdirs(folder);
  for (const [path, bytes] of files) {
    const slash = path.lastIndexOf('/');
    if (slash > 0) mkdirs(folder + '/' + path.slice(0, slash));
    FS.writeFile(folder + '/' + path, bytes);
  }
  return folder;
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ': ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

// ---- running a game ----

async function run(name, files, image, args) {
  if (started) {
    // One game per page load: a new game starts on a fresh page.
    const next = new URL(location.href);
    next.searchParams.set('game', name);
    location.href = next.href;
    return;
  }
  started = true;
  $('play').disabled = $('own').disabled = true;
  showError('');
  setStatus('Starting ' + name + '…');
  const FS = Module.FS;
  mkdirs('/mox');
  FS.writeFile('/mox/messages', await fetchBytes('messages.bin'));
  const folder = await prepareFolder(name, files);
  FS.chdir(folder);
  if (params.get('input') !== null) FS.writeFile('/mox/input.txt', params.get('input'));
  if (params.get('capture')) mkdirs('/mox/capture');
  // What the game writes is kept in the browser now and then, and at its end.
  syncTimer = setInterval(() => syncSaves(false), 2000);
  canvas.focus();
  setStatus('Playing ' + name + ' (the game gets the keys while it has the focus: click it).');
  Module.callMain([image].concat(args || []));
  if (!gameOver) runFrames();
}

// The frames: one call of the run-time per display refresh, or, unpaced,
// one per turn of the browser's event loop; the run-time runs a frame when
// the game's clock says it is due.
function runFrames() {
  const channel = new MessageChannel();
  const unpaced = params.get('unpaced') === '1';
  const next = () => unpaced ? channel.port2.postMessage(0) : requestAnimationFrame(turn);
  function turn() {
    if (gameOver) return;
    let going = 0;
    try {
      going = Module._mox_web_frame();
    } catch (e) {
      // The game's end (the run-time's exit unwinds to here) or a failure.
      if (!gameOver) output(String(e && e.stack || e), true);
      return;
    }
    if (going) next();
  }
  channel.port1.onmessage = turn;
  next();
}

async function playBundled(name) {
  const game = games.find((g) => g.name === name) || (await loadGameList()).find((g) => g.name === name);
  if (!game) {
    showError('No bundled game named ' + name);
    return;
  }
  try {
    const files = [];
    for (const f of game.files) files.push([f, await fetchBytes('games/' + game.name + '/' + f)]);
    await run(game.name, files, game.image, game.args);
  } catch (e) {
    showError('Cannot start ' + name + ': ' + e.message);
  }
}

// The player's own game: a game image (.img or a self-contained game) and
// the files it loads, chosen together or dropped together.
async function playOwn(fileList) {
  const files = [];
  for (const f of fileList) files.push([f.webkitRelativePath || f.name, new Uint8Array(await f.arrayBuffer())]);
  const image = files.find(([p]) => /\.img$/i.test(p)) || (files.length === 1 ? files[0] : null);
  if (!image) {
    showError('Choose the game image (a .img file) among the files.');
    return;
  }
  const name = image[0].replace(/^.*\//, '').replace(/\.img$/i, '');
  await run(name, files, image[0]);
}

function ended(status) {
  gameOver = true;
  if (syncTimer) clearInterval(syncTimer);
  syncSaves(false);
  let text = errorLines.join('\n');
  if (noticeLines.length) text = noticeLines.join('\n') + (text ? '\n' + text : '');
  showError(text);
  setStatus('The game ended (exit status ' + status + '). Reload the page to play again.');
  reportCaptures(status);
}

// The SHA-256 hash of every captured frame, for the browser test.
async function reportCaptures(status) {
  const lines = ['status ' + status];
  if (params.get('capture')) {
    const FS = Module.FS;
    const names = FS.readdir('/mox/capture').filter((n) => n.endsWith('.pcx')).sort();
    for (const n of names) {
      const digest = await crypto.subtle.digest('SHA-256', FS.readFile('/mox/capture/' + n));
      const hex = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
      lines.push(hex + '  ' + n);
    }
  }
  $('hashes').textContent = lines.join('\n') + '\n';
  $('hashes').hidden = false;
  document.title = 'mox: ended';
}

async function loadGameList() {
  try {
    games = (await (await fetch('games/games.json')).json()).games;
  } catch (e) {
    games = [];
  }
  const select = $('games');
  select.textContent = '';
  for (const g of games) select.add(new Option(g.title || g.name, g.name));
  return games;
}

$('play').addEventListener('click', () => runtimeReady && playBundled($('games').value));
$('own').addEventListener('change', (e) => runtimeReady && e.target.files.length && playOwn(e.target.files));
const stage = $('stage');
stage.addEventListener('dragover', (e) => {
  e.preventDefault();
  stage.classList.add('dragging');
});
stage.addEventListener('dragleave', () => stage.classList.remove('dragging'));
stage.addEventListener('drop', (e) => {
  e.preventDefault();
  stage.classList.remove('dragging');
  if (runtimeReady && e.dataTransfer.files.length) playOwn(e.dataTransfer.files);
});
canvas.addEventListener('mousedown', () => canvas.focus());
loadGameList();
})();
