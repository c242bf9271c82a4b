// Headless Chromium driven through its DevTools port, for the browser tests.
//   const browser = await openBrowser(url);   (a profile of its own, removed by close)
//   await browser.evaluate('document.title'); await browser.send('Page.reload');
//   browser.close();
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

export async function openBrowser(url) {
  const profile = mkdtempSync(join(tmpdir(), 'mox-chromium-'));
  const chromium = spawn(process.env.CHROMIUM || 'chromium', [
    '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
    `--user-data-dir=${profile}`, '--window-size=1024,900', url,
  ], {stdio: ['ignore', 'ignore', 'pipe']});
  // The DevTools port, from what Chromium prints when it starts.
  const port = await new Promise((resolve, reject) => {
    let text = '';
    chromium.stderr.on('data', (chunk) => {
      text += chunk;
      const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(text);
      if (m) resolve(m[1]);
    });
    chromium.on('exit', () => reject(new Error('chromium ended: ' + text)));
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
  // The value of a page expression (promises awaited), or undefined.
  async function evaluate(expression) {
    const reply = await send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
    return reply.result && reply.result.result ? reply.result.result.value : undefined;
  }
  function close() {
    chromium.kill('SIGKILL');
    try { rmSync(profile, {recursive: true, force: true}); } catch (e) { /* left behind */ }
  }
  return {send, evaluate, close};
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until a page expression is true (polled), at most `seconds`.
export async function waitFor(browser, expression, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await browser.evaluate(expression)) return true;
    await sleep(200);
  }
  return false;
}
