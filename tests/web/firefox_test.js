// The page's first frame in a second browser engine: Debian's Firefox ESR,
// headless, driven over WebDriver BiDi (puppeteer-core), started by a key
// as a player starts it. Frame 1 on the canvas must equal velota-sim's,
// pixel for pixel. Also says how long the key took to the first frame.
// Then a replay's tones, from the sound node's output (a sound server of
// the test's own gives Firefox a device), equal velota-sim's WAV. Then the
// Keys dialog: jump given W jumps, the choice outlives a reload, Reset
// brings Up back.
//
//   node tests/web/firefox_test.js SITE_DIR HOST_BUILD_DIR
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {simFirstFrame} = require('./sim_frames');
const {replaySoundAgrees, startSoundServer} = require('./replay_sound');
const {serve} = require('../../hosts/web/serve');

const [siteDir, hostBuild] = process.argv.slice(2);
if (!siteDir || !hostBuild) {
  console.error('usage: node firefox_test.js SITE_DIR HOST_BUILD_DIR');
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-firefox-test-'));
// The whole test, browser start included; a hung browser is killed.
const limitMs = 180000;

async function until(page, expression, what, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    if (await page.evaluate(expression)) return;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function firstFrame(browser, url) {
  const page = await browser.newPage();
  await page.goto(`${url}?start-time=43200`);
  await until(page, 'typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover');
  await page.evaluate(`window.firstFrame = new Promise((resolve) => velotaPage.watchFrames((news) => {
    if (news.frame !== 1) return;
    const screen = document.getElementById('screen');
    const pixels = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    resolve({width: screen.width, height: screen.height, rgba: btoa(text)});
  })); true`);
  await page.keyboard.press('Shift');
  const shot = await page.evaluate('window.firstFrame');
  const keyToFrame = await page.evaluate('velotaPage.firstFrameAt - velotaPage.startedAt');
  await page.close();
  return {shot, keyToFrame};
}

// Holds the key until the player jumps (true), or for a second (false),
// then lets him land.
async function jumpsOn(page, key) {
  await page.keyboard.down(key);
  let jumped = true;
  try {
    await until(page, 'velotaPage.lastFrame && velotaPage.lastFrame.jumpPhase > 0', `${key} to jump`, 1.5);
  } catch {
    jumped = false;
  }
  await page.keyboard.up(key);
  await until(page, 'velotaPage.lastFrame.jumpPhase === 0', 'the player to land');
  return jumped;
}

async function keysDialog(browser, url) {
  const page = await browser.newPage();
  const cover = 'typeof velotaPage !== "undefined" && velotaPage.state === "ready" && ' +
      '!document.getElementById("keys").disabled';
  const play = async () => {
    await page.keyboard.press('Shift');
    await until(page, 'velotaPage.state === "playing" && velotaPage.lastFrame', 'the game to start');
  };
  await page.goto(`${url}?start-time=43200`);
  await until(page, cover, 'the cover');
  await page.click('#keys');
  await until(page, 'document.getElementById("keys-dialog").open', 'the dialog to open');
  await page.click('[data-action="jump"]');
  await page.keyboard.press('KeyW');
  await until(page, 'velotaKeys.lines().includes("key.jump = KeyW\\n")', 'W to be given to jump');
  await page.keyboard.press('Escape');
  await until(page, '!document.getElementById("keys-dialog").open', 'Escape to close the dialog');
  await play();
  if (!(await jumpsOn(page, 'KeyW'))) return 'W did not jump';
  if (await jumpsOn(page, 'ArrowUp')) return 'Up still jumped';
  await page.reload();
  await until(page, cover, 'the cover after the reload');
  if (!(await page.evaluate('velotaKeys.lines()')).includes('key.jump = KeyW\n')) {
    return 'the choice did not outlive the reload';
  }
  await page.click('#keys');
  await until(page, 'document.getElementById("keys-dialog").open', 'the dialog to open again');
  await page.click('#keys-reset');
  await page.click('#keys-close');
  await until(page, '!document.getElementById("keys-dialog").open', 'Close');
  await play();
  if (!(await jumpsOn(page, 'ArrowUp'))) return 'Up did not jump after Reset';
  await page.close();
  return '';
}

async function main() {
  const expected = simFirstFrame(hostBuild, scratch, 43200);
  const server = await new Promise((resolve) => {
    const s = serve(siteDir, 0, (url) => resolve({s, url}));
  });
  const profile = path.join(scratch, 'profile');
  fs.mkdirSync(profile);
  let browser = null;
  const sound = await startSoundServer(scratch);
  const killer = setTimeout(() => {
    console.log('not ok - Firefox did not finish in time');
    if (browser && browser.process()) browser.process().kill('SIGKILL');
    process.exit(1);
  }, limitMs);
  let failed = false;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.VELOTA_FIREFOX || '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile, protocolTimeout: 30000,
      extraPrefsFirefox: {'media.autoplay.default': 0}, env: sound.env,
    });
    const version = await browser.version();
    const {shot, keyToFrame} = await firstFrame(browser, server.url);
    const rgba = Buffer.from(shot.rgba, 'base64');
    let differing = 0;
    if (shot.width !== expected.width || shot.height !== expected.height) {
      differing = -1;
    } else {
      for (let i = 0; i < rgba.length; i += 4) {
        if (rgba.compare(expected.rgba, i, i + 4, i, i + 4) !== 0) differing += 1;
      }
    }
    if (differing === 0) {
      console.log(`ok - ${version}: frame 1 on the canvas equals velota-sim's, pixel for pixel ` +
                  `(key to frame 1: ${keyToFrame.toFixed(0)} ms)`);
    } else {
      failed = true;
      console.log(`not ok - ${version}: frame 1 differs from velota-sim's ` +
                  (differing < 0 ? `(canvas ${shot.width}x${shot.height})` : `in ${differing} pixels`));
    }
    try {
      const page = await browser.newPage();
      if (process.env.VELOTA_DEBUG) page.on('console', (m) => console.log('# page:', m.text()));
      await page.goto(server.url);
      const heard = {
        evaluate: (expression) => page.evaluate(expression),
        until: (expression, what, seconds) => until(page, expression, what, seconds),
        start: () => page.mouse.click(20, 20),
        // At the cover, the sound's first worklet given time: Firefox loads
        // a new tab's slowly at first (here 0.7 to 1.8 s), and past a second
        // the page plays silently; a few seconds on the cover, the service
        // worker settled, let it start.
        cover: async () => {
          await until(page, 'typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover');
          await page.evaluate('navigator.serviceWorker.ready.then(() => new Promise((resolve) => setTimeout(() => resolve(true), 3000)))');
        },
        reload: async () => {
          await page.reload();
          await heard.cover();
        },
      };
      await heard.cover();
      const agreed = await replaySoundAgrees(heard, hostBuild, scratch);
      console.log(`ok - ${version}: a replay's tones equal velota-sim's WAV sample for sample ` +
                  `(${agreed.tones} tones, ${agreed.samples} samples at ${agreed.rate} Hz)`);
    } catch (problem) {
      failed = true;
      console.log(`not ok - ${version}: a replay's tones: ${problem.message}`);
    }
    const keysProblem = await keysDialog(browser, server.url);
    if (keysProblem) failed = true;
    console.log(keysProblem ? `not ok - ${version}: the Keys dialog: ${keysProblem}`
                            : `ok - ${version}: the Keys dialog gives jump W, a reload keeps it, Reset brings Up back`);
  } finally {
    if (browser) {
      const closing = browser.close().catch(() => {});
      const killed = new Promise((resolve) => setTimeout(() => {
        if (browser.process()) browser.process().kill('SIGKILL');
        resolve();
      }, 10000));
      await Promise.race([closing, killed]);
    }
    clearTimeout(killer);
    await sound.stop();
    server.s.close();
    server.s.closeAllConnections();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  process.exitCode = failed ? 1 : 0;
}

main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
});
