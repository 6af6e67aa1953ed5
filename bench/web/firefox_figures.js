// The page's processor share in Debian's Firefox ESR, headless, beside
// its floor: all of Firefox's processes and, apart, a PulseAudio server of
// the script's own (null sink) that gives Firefox its sound device, over
// SECONDS of a scripted game, of the game's pause, and of an empty tab and
// a tab that only runs a sound context.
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

const [siteDir, secondsText] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node bench/web/firefox_figures.js SITE_DIR [SECONDS]');
  process.exit(2);
}
const seconds = Number(secondsText || 30);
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
    const parts = Object.keys(spent.byType).map((type) => `${type} ${share(spent.byType[type], wall)}`);
    console.log(`processor, ${what}: ${share(spent.all, wall)} of a core (${parts.join(', ')}); ` +
                `with the sound server ${share(spent.all + server.all, wall)}`);
  };
  try {
    console.log(`${await browser.version()}, ${seconds} s each`);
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
    await measure("the game's pause", () => pause(seconds * 1000));
    await page.close();
    const blank = await browser.newPage();
    await measure('an empty tab', () => pause(seconds * 1000));
    await blank.goto(server.url + '/manifest.webmanifest');
    await blank.mouse.click(10, 10);
    await blank.evaluate(`(async () => {
      window.context = new AudioContext({latencyHint: 'interactive'});
      await context.resume();
    })()`);
    await measure('a tab with a running AudioContext', () => pause(seconds * 1000));
    await blank.close();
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
