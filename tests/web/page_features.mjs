// What the page offers a player, in headless Chromium: a game of their own
// opened with the file picker and by dropping it on the page, the canvas at
// whole scales and the 4:3 option, saves kept across a reload, the full
// screen button, and the Stop button ending a game that runs on.
//   node --experimental-websocket page_features.mjs SITE_URL OWN_GAME.img
// One line per feature, PASS or FAIL; exit status 1 when one failed.
import {readFileSync} from 'node:fs';
import {basename} from 'node:path';

import {openBrowser, sleep, waitFor} from './chromium.mjs';

const [site, ownGame] = process.argv.slice(2);
const browser = await openBrowser(site);
const {send, evaluate} = browser;
let failed = 0;
function report(ok, feature, detail) {
  console.log(`${ok ? 'PASS' : 'FAIL'} ${feature}${detail ? ': ' + String(detail).trim() : ''}`);
  if (!ok) failed++;
}
const ready = "document.getElementById('status').textContent.startsWith('Choose a game')";
const ended = "document.title === 'mox: ended' && document.getElementById('hashes').textContent";
// The canvas's shown size against its pixels: [width factor, height factor].
const factors = "(() => { const c = document.getElementById('canvas');" +
  " return [parseFloat(c.style.width) / c.width, parseFloat(c.style.height) / c.height]; })()";
const isWhole = ([x, y]) => Number.isInteger(x) && Number.isInteger(y) && x >= 1 && y >= 1;
async function centreOf(selector) {
  return evaluate(`(() => { const r = document.querySelector('${selector}').getBoundingClientRect();` +
                  ' return [r.x + r.width / 2, r.y + r.height / 2]; })()');
}
async function click(selector) {  // a real click: the browser counts it as the player's gesture
  const [x, y] = await centreOf(selector);
  for (const type of ['mousePressed', 'mouseReleased'])
    await send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
}

// ---- the file picker, scaling and 4:3 ----
if (!await waitFor(browser, ready, 60)) {
  report(false, 'the page starts', await evaluate("document.getElementById('status').textContent"));
  browser.close();
  process.exit(1);
}
const {root} = (await send('DOM.getDocument')).result;
const input = (await send('DOM.querySelector', {nodeId: root.nodeId, selector: '#own'})).result;
await send('DOM.setFileInputFiles', {nodeId: input.nodeId, files: [ownGame]});
const status = await waitFor(browser, ended, 30) && await evaluate(ended);
report(status === 'status 0\n', 'a game opened with the file picker runs to its end', status || 'it did not end');
const plain = await evaluate(factors);
report(isWhole(plain) && plain[0] === plain[1], 'the canvas is scaled by a whole factor', JSON.stringify(plain));
await click('#aspect');
const tall = await evaluate(factors);
report(isWhole([tall[0] / 5, tall[1] / 6]) && tall[0] / 5 === tall[1] / 6,
  'the 4:3 option shows 320x200 pixels as 5x6 blocks', JSON.stringify(tall));

// ---- saves and the 4:3 choice after a reload ----
await send('Page.reload');
await sleep(500);
await waitFor(browser, ready, 60);
// The page's own store: the saves' folder, read as the page reads it when
// a game starts (the store is named after that folder).
const saved = await evaluate(`(async () => {
  const FS = Module.FS;
  FS.mkdir('/saves');
  FS.mount(Module.IDBFS, {}, '/saves');
  await new Promise((resolve) => FS.syncfs(true, resolve));
  const path = '/saves/${basename(ownGame, '.img')}/own.sav';
  return FS.analyzePath(path).exists ? Array.from(FS.readFile(path)).join(',') : 'no ' + path;
})()`);
report(saved === '146,16,0,0', "the game's save is still there after a reload", saved);
report(await evaluate("document.getElementById('aspect').checked") === true, 'the 4:3 choice is kept too');

// ---- dropping a game on the page ----
// The drop as the page receives it (this Chromium's headless mode does not
// carry synthetic drags from the DevTools port into the page).
await send('Page.reload');
await sleep(500);
await waitFor(browser, ready, 60);
const bytes = readFileSync(ownGame).toString('base64');
await evaluate(`(() => {
  const transfer = new DataTransfer();
  const bytes = Uint8Array.from(atob('${bytes}'), (c) => c.charCodeAt(0));
  transfer.items.add(new File([bytes], '${basename(ownGame)}'));
  const stage = document.getElementById('stage');
  for (const type of ['dragover', 'drop']) stage.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
})()`);
const dropped = await waitFor(browser, ended, 30) && await evaluate(ended);
report(dropped === 'status 0\n', 'a game dropped on the page runs to its end', dropped || 'it did not end');

// ---- full screen and Stop, with a bundled game that runs on ----
await send('Page.navigate', {url: new URL('?game=demo', site).href});
await sleep(500);
const playing = await waitFor(browser, "document.getElementById('status').textContent.startsWith('Playing')", 60);
await sleep(1000);
await click('#fullscreen');
const full = await waitFor(browser, "document.fullscreenElement === document.getElementById('stage')", 5);
const fullFactors = await evaluate(factors);
report(full && isWhole(fullFactors), 'the full screen button shows the game alone, at a whole scale',
  JSON.stringify(fullFactors));
// Back from full screen before Stop is clicked: until then the stage
// covers the button.
await evaluate('document.fullscreenElement ? document.exitFullscreen().catch(() => 0) : 0');
await waitFor(browser, '!document.fullscreenElement', 5);
await sleep(300);
await click('#stop');
const stopped = playing && await waitFor(browser, ended, 20);
report(stopped, 'Stop ends a game that runs on', stopped ? await evaluate(ended) : (playing ? 'it did not end' :
  'the demo did not start: ' + await evaluate("document.getElementById('error').textContent")));
report(await evaluate('1 + 1') === 2, 'the page answers after Stop');

browser.close();
process.exit(failed ? 1 : 0);
