// Opens a page in headless Chromium, waits until the page's title says the
// game ended, prints the text of its #hashes element and saves a screenshot
// (and what the game printed, in the same name with .log).
//   node --experimental-websocket drive_browser.mjs URL SCREENSHOT.png [SECONDS]
// Exit status 0 when the game ended in time, 1 otherwise.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

const [url, screenshot, seconds = '120'] = process.argv.slice(2);
const profile = mkdtempSync(join(tmpdir(), 'mox-chromium-'));
const browser = spawn(process.env.CHROMIUM || 'chromium', [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--mute-audio',
  '--autoplay-policy=no-user-gesture-required', '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
  `--user-data-dir=${profile}`, '--window-size=1024,900', url,
], {stdio: ['ignore', 'ignore', 'pipe']});

function finish(code) {
  browser.kill('SIGKILL');
  try { rmSync(profile, {recursive: true, force: true}); } catch (e) { /* left behind */ }
  process.exit(code);
}
let timedOut = false;
const deadline = setTimeout(() => { timedOut = true; }, Number(seconds) * 1000);

// The DevTools port, from what Chromium prints when it starts.
const port = await new Promise((resolve, reject) => {
  let text = '';
  browser.stderr.on('data', (chunk) => {
    text += chunk;
    const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(text);
    if (m) resolve(m[1]);
  });
  browser.on('exit', () => reject(new Error('chromium ended: ' + text)));
});
const pages = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = pages.find((p) => p.type === 'page');
const socket = new WebSocket(page.webSocketDebuggerUrl);
await new Promise((resolve) => socket.addEventListener('open', resolve));
let nextId = 1;
const waiting = new Map();
socket.addEventListener('message', (event) => {
  const message = JSON.parse(event.data);
  if (message.id && waiting.has(message.id)) {
    waiting.get(message.id)(message);
    waiting.delete(message.id);
  }
});
function send(method, params = {}) {
  const id = nextId++;
  socket.send(JSON.stringify({id, method, params}));
  return new Promise((resolve) => waiting.set(id, resolve));
}
async function evaluate(expression) {
  const reply = await send('Runtime.evaluate', {expression, returnByValue: true});
  return reply.result && reply.result.result ? reply.result.result.value : undefined;
}

for (;;) {
  const hashes = await evaluate(
    "document.title === 'mox: ended' ? document.getElementById('hashes').textContent : null");
  if (hashes) {
    process.stdout.write(hashes);
    const error = await evaluate("document.getElementById('error').textContent");
    if (error) process.stdout.write('page error: ' + error.replace(/\n/g, ' | ') + '\n');
    break;
  }
  if (timedOut) {
    const seen = await evaluate("document.getElementById('status').textContent + '\\n' + " +
                                "document.getElementById('error').textContent + '\\n' + " +
                                "document.getElementById('log').textContent.slice(-3000)");
    console.error(`drive_browser: no end of the game within ${seconds} s; the page shows:\n${seen}`);
    break;
  }
  await new Promise((resolve) => setTimeout(resolve, 250));
}
// What the game printed, beside the screenshot.
writeFileSync(screenshot.replace(/\.png$/, '') + '.log', String(await evaluate("document.getElementById('log').textContent")));
const shot = await send('Page.captureScreenshot', {format: 'png'});
if (shot.result) writeFileSync(screenshot, Buffer.from(shot.result.data, 'base64'));
clearTimeout(deadline);
finish(timedOut ? 1 : 0);
