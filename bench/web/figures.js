// The page's figures in headless Chromium (a software-drawn canvas, as the
// desktop's figures are taken without a graphics card):
// - the download: every file of the site, gzip-compressed;
// - start-up: the page's load to its cover, and the tap to frame 1 on the
//   canvas, over several fresh tabs;
// - a scripted run of two minutes (walking, jumping, throwing, Space after a
//   lost game): how late the game's waits ended, the sound node's underruns,
//   and the processor time of all of Chromium's processes.
//
//   node bench/web/figures.js SITE_DIR [SECONDS [QUERY]]   (QUERY: say "sharp")
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {Chromium} = require('../../tests/web/chromium');
const {serve} = require('../../hosts/web/serve');

const [siteDir, secondsText, query] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node bench/web/figures.js SITE_DIR [SECONDS [QUERY]]');
  process.exit(2);
}
const runSeconds = Number(secondsText || 120);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function download() {
  let raw = 0;
  let packed = 0;
  for (const file of fs.readdirSync(siteDir)) {
    const body = fs.readFileSync(path.join(siteDir, file));
    raw += body.length;
    packed += zlib.gzipSync(body, {level: 9}).length;
  }
  return {raw, packed};
}

// Processor time (user + system, in seconds) of a process and all its
// descendants, in all and by Chromium's process type (renderer, gpu-process,
// utility for the sound, the browser itself).
function treeCpuSeconds(root) {
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const byType = {};
  let all = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) {
        let type = 'browser';
        try {
          const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
          const found = /--type=([a-z-]+)/.exec(line);
          if (found) type = found[1];
        } catch {
          // gone meanwhile
        }
        byType[type] = (byType[type] || 0) + time / 100; // USER_HZ
        all += time / 100;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return {all, byType};
}

async function startedPage(browser, url) {
  const page = await browser.open(url);
  await page.until('velotaPage.state === "ready"', 'the cover');
  await page.tap(640, 480);
  await page.until('velotaPage.firstFrameAt !== null', 'frame 1');
  return page;
}

async function startUp(browser, url) {
  const toCover = [];
  const toFrame = [];
  for (let i = 0; i < 5; i += 1) {
    const page = await startedPage(browser, url);
    const times = await page.evaluate(`({cover: velotaPage.readyAt,
                                         frame: velotaPage.firstFrameAt - velotaPage.startedAt})`);
    toCover.push(times.cover);
    toFrame.push(times.frame);
    await page.close();
  }
  return {toCover, toFrame};
}

// A player's keys for a while: walks right and left, jumps, throws, and
// presses Space now and then (a lost game waits for it).
async function play(page, seconds) {
  const steps = [['ArrowRight', 900], ['AltLeft', 150], ['ArrowUp', 300], ['ArrowLeft', 700],
                 ['AltLeft', 150], ['ArrowRight', 400], ['ArrowUp', 300], ['Space', 300]];
  const end = Date.now() + seconds * 1000;
  for (let i = 0; Date.now() < end; i = (i + 1) % steps.length) {
    const [code, ms] = steps[i];
    await page.key('down', code);
    await pause(ms);
    await page.key('up', code);
    await pause(100);
  }
}

async function main() {
  const size = download();
  console.log(`download: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.packed / 1024).toFixed(0)} KiB with gzip -9`);
  const server = await new Promise((resolve) => {
    const s = serve(siteDir, 0, (url) => resolve({s, url}));
  });
  const browser = await Chromium.launch();
  try {
    const {toCover, toFrame} = await startUp(browser, server.url);
    console.log(`load to the cover: median ${median(toCover).toFixed(0)} ms (${toCover.map((t) => t.toFixed(0)).join(', ')})`);
    console.log(`tap to frame 1: median ${median(toFrame).toFixed(0)} ms (${toFrame.map((t) => t.toFixed(0)).join(', ')})`);

    const page = await startedPage(browser, server.url + (query ? `?${query}` : ''));
    await play(page, 2); // past the start
    const before = await page.evaluate('({news: velotaPage.lastFrame, sound: velotaPage.sound})');
    const cpuBefore = treeCpuSeconds(browser.child.pid);
    const wallBefore = Date.now();
    await play(page, runSeconds);
    const cpuAfter = treeCpuSeconds(browser.child.pid);
    const cpu = cpuAfter.all - cpuBefore.all;
    const wall = (Date.now() - wallBefore) / 1000;
    const after = await page.evaluate('({news: velotaPage.lastFrame, sound: velotaPage.sound, state: velotaPage.state, timers: velotaPage.timers})');
    const n = after.news;
    console.log(`run of ${wall.toFixed(0)} s: ${n.frame - before.news.frame} frames, the game ${after.state}`);
    console.log(`waits to their deadline: ${n.waits}, late ${(n.meanLateMs * 1000).toFixed(0)} us mean, ` +
                `${n.worstLateMs.toFixed(2)} ms worst, ${n.lateOver1ms} over 1 ms (from the start)`);
    const late = after.timers.lateByMs.map((count, ms) => `${ms}: ${count || 0}`).join(', ');
    console.log(`timers: ${after.timers.count}, late by whole ms ${late}; ${after.timers.yields} yields`);
    console.log(`sound: ${after.sound.underruns - before.sound.underruns} underruns, ` +
                `${after.sound.cuts - before.sound.cuts} cuts of a grown queue`);
    const share = (seconds) => `${((100 * seconds) / wall).toFixed(1)}%`;
    const parts = Object.keys(cpuAfter.byType).map((type) =>
      `${type} ${share(cpuAfter.byType[type] - (cpuBefore.byType[type] || 0))}`);
    console.log(`processor: ${share(cpu)} of a core for all of Chromium's processes (${parts.join(', ')})`);
  } finally {
    await browser.close();
    server.s.close();
  }
}

main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
});
