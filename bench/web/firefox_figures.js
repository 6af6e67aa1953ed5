// The page's processor share in Debian's Firefox ESR, headless, beside
// its floor: all of Firefox's processes and, apart, a PulseAudio server of
// the script's own (null sink) that gives Firefox its sound device, over
// SECONDS of a scripted game, and 30 s at most of the game's pause, of the
// page's pause (the tab hidden), of an empty tab, of a tab that only runs a
// sound context and of one that also runs a silent worklet.
//
//   node bench/web/firefox_figures.js SITE_DIR [SECONDS]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('../../tests/web/node_modules/puppeteer-core');
const {startSoundServer} = require('../../tests/web/replay_sound');
const {serve} = require('../../hosts/web/serve');
const {treeCpuSeconds, spentBetween} = require('./cpu_time');
const {soundFloor, soundFloorScript} = require('./sound_floor');

const [siteDir, secondsText] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node bench/web/firefox_figures.js SITE_DIR [SECONDS]');
  process.exit(2);
}
const seconds = Number(secondsText || 30);
const pauseSeconds = Math.min(30, seconds);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The Chromium figures' player, by WebDriver BiDi's key names.
async function play(page, forSeconds) {
  const steps = [['ArrowRight', 900], ['Alt', 150], ['ArrowUp', 300], ['ArrowLeft', 700],
                 ['Alt', 150], ['ArrowRight', 400], ['ArrowUp', 300], [' ', 300]];
  const end = Date.now() + forSeconds * 1000;
  for (let i = 0; Date.now() < end; i = (i + 1) % steps.length) {
    const [code, ms] = steps[i];
    await page.keyboard.down(code);
    await pause(ms);
    await page.keyboard.up(code);
    await pause(100);
  }
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-firefox-figures-'));
  const sound = await startSoundServer(scratch);
  const server = await new Promise((resolve) => {
    const s = serve(siteDir, 0, (url) => resolve({s, url}));
  });
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.VELOTA_FIREFOX || '/usr/bin/firefox-esr',
    headless: true, protocolTimeout: 60000, env: sound.env,
    extraPrefsFirefox: {'media.autoplay.default': 0},
  });
  const pid = browser.process().pid;
  const share = (cpu, wall) => `${((100 * cpu) / wall).toFixed(1)}%`;
  const measure = async (what, work) => {
    const before = treeCpuSeconds(pid);
    const serverBefore = treeCpuSeconds(sound.pid);
    const start = Date.now();
    await work();
    const wall = (Date.now() - start) / 1000;
    const spent = spentBetween(before, treeCpuSeconds(pid));
    const server = spentBetween(serverBefore, treeCpuSeconds(sound.pid));
    const parts = Object.keys(spent.byType).filter((type) => spent.byType[type] > 0)
        .map((type) => `${type} ${share(spent.byType[type], wall)}`);
    const threads = Object.entries(spent.byThread)
        .filter(([, cpu]) => cpu > 0).sort((a, b) => b[1] - a[1]).slice(0, 8)
        .map(([key, cpu]) => `${key} ${share(cpu, wall)}`);
    console.log(`processor, ${what}: ${share(spent.all, wall)} of a core (${parts.join(', ')}); ` +
                `with the sound server ${share(spent.all + server.all, wall)}\n    threads: ${threads.join(', ')}`);
  };
  try {
    console.log(`${await browser.version()}, ${seconds} s playing, ${pauseSeconds} s each of the rest`);
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction('typeof velotaPage !== "undefined" && velotaPage.state === "ready"');
    await pause(3000); // a young profile's first sound worklet is slow to load
    await page.mouse.click(20, 20);
    await page.waitForFunction('velotaPage.sound.state === "on" || velotaPage.sound.state === "none"');
    await play(page, 2);
    await measure('playing', () => play(page, seconds));
    const sound_ = await page.evaluate('JSON.stringify({state: velotaPage.sound.state, ' +
                                       'underruns: velotaPage.sound.underruns, anchors: velotaPage.sound.anchors})');
    console.log(`the sound: ${sound_}`);
    await page.keyboard.down('p');
    await pause(300);
    await page.keyboard.up('p');
    await measure("the game's pause", () => pause(pauseSeconds * 1000));
    await page.keyboard.down('p');
    await pause(300);
    await page.keyboard.up('p');
    await play(page, 2);
    await page.evaluate(`Object.defineProperty(document, 'hidden', {value: true, configurable: true});
      document.dispatchEvent(new Event('visibilitychange')); true`);
    await measure("the page's pause (tab hidden)", () => pause(pauseSeconds * 1000));
    await page.close();
    const blank = await browser.newPage();
    await measure('an empty tab', () => pause(pauseSeconds * 1000));
    await blank.close();
    // The floor under the page playing, as in the Chromium figures.
    for (const [what, worklet] of soundFloor) {
      const tab = await browser.newPage();
      await tab.goto(server.url + '/manifest.webmanifest');
      await tab.mouse.click(10, 10);
      await tab.evaluate(soundFloorScript(worklet));
      await measure(`a tab with ${what}`, () => pause(pauseSeconds * 1000));
      await tab.close();
    }
  } finally {
    await browser.close().catch(() => {});
    await sound.stop();
    server.s.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
});
