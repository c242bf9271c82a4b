// Opens a page in headless Chromium, waits until the page's title says the
// game ended, prints the text of its #hashes element and saves a screenshot
// (and what the game printed, in the same name with .log).
//   node --experimental-websocket drive_browser.mjs URL SCREENSHOT.png [SECONDS]
// Exit status 0 when the game ended in time, 1 otherwise.
import {writeFileSync} from 'node:fs';

import {openBrowser} from './chromium.mjs';

const [url, screenshot, seconds = '120'] = process.argv.slice(2);
const browser = await openBrowser(url);
const {send, evaluate} = browser;
function finish(code) {
  browser.close();
  process.exit(code);
}
let timedOut = false;
const deadline = setTimeout(() => { timedOut = true; }, Number(seconds) * 1000);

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
