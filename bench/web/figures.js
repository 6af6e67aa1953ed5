#!/usr/bin/env node
// The page's figures in headless Chromium (a software-drawn canvas, as the
// desktop's figures are taken without a graphics card):
// - the download: every file of the site, gzip-compressed;
// - start-up: the page's load to its cover, and the tap to frame 1 on the
//   canvas, over several fresh tabs;
// - the bytes the browser fetched on a first visit and on a second one (the
//   service worker and the HTTP validators at work);
// - a scripted run of two minutes (walking, jumping, throwing, Space after a
//   lost game): how late the game's waits ended, the sound node's underruns,
//   and the processor time of all of Chromium's processes; then the same in
//   the game's own pause (P), in the page's pause (the tab hidden), and for
//   an empty tab, the floor under all of them; each with the busiest
//   threads, and how often the page's sleeps came back per second.
//
// With --sound-server, Chromium's sound device is a PulseAudio server of the
// script's own (a null sink), and each share is given with the server's
// processor time added as well. With --held, the walks are held 2.5 s each
// and a held key repeats as a desktop's keyboard does (after 500 ms, 30 a
// second).
//
//   node bench/web/figures.js [--sound-server] [--held] SITE_DIR [SECONDS [QUERY]]   (QUERY: say "sharp")
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Chromium} = require('../../tests/web/chromium');
const {treeCpuSeconds, spentBetween} = require('./cpu_time');
const {soundFloor, soundFloorScript} = require('./sound_floor');
const {serve} = require('../../hosts/web/serve');
const {startSoundServer} = require('../../tests/web/replay_sound');

const withSoundServer = process.argv.includes('--sound-server');
const held = process.argv.includes('--held');
const [siteDir, secondsText, query] =
    process.argv.slice(2).filter((arg) => arg !== '--sound-server' && arg !== '--held');
let soundServer = null; // {pid, ...} with --sound-server
if (!siteDir) {
  console.error('usage: node bench/web/figures.js [--sound-server] [--held] SITE_DIR [SECONDS [QUERY]]');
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
  const walk = held ? 2500 : 0;
  const steps = [['ArrowRight', walk || 900], ['AltLeft', 150], ['ArrowUp', 300],
                 ['ArrowLeft', walk || 700], ['AltLeft', 150], ['ArrowRight', walk || 400],
                 ['ArrowUp', 300], ['Space', 300]];
  const end = Date.now() + seconds * 1000;
  for (let i = 0; Date.now() < end; i = (i + 1) % steps.length) {
    const [code, ms] = steps[i];
    await page.key('down', code);
    if (held && ms > repeatDelayMs) {
      await pause(repeatDelayMs);
      for (let t = repeatDelayMs; t < ms; t += repeatEveryMs) {
        await page.key('down', code, {repeat: true});
        await pause(repeatEveryMs);
      }
    } else {
      await pause(ms);
    }
    await page.key('up', code);
    await pause(100);
  }
}
// A desktop keyboard's repeat, as --held plays it.
const repeatDelayMs = 500;
const repeatEveryMs = 33;

// What the browser fetched for a page load: the navigation and every
// resource, as sent (compressed; nothing for what the service worker kept).
const transferred = (page) => page.evaluate(`performance.getEntriesByType('navigation')
  .concat(performance.getEntriesByType('resource')).reduce((sum, e) => sum + e.transferSize, 0)`);

async function visits(browser, url) {
  const page = await browser.open(url);
  await page.until('velotaPage.state === "ready"', 'the cover');
  await page.until('navigator.serviceWorker.controller !== null', 'the service worker', 30);
  const first = await transferred(page);
  await page.send('Page.reload');
  await pause(300);
  await page.until('typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover again');
  const second = await transferred(page);
  await page.close();
  return {first, second};
}

// The processor share of all of Chromium's processes over `seconds` of `work`.
// With a page, also how often the page's sleeps came back, per second:
// the game's wakes, the timers, the rounds of the event loop, the pictures.
async function cpuOver(browser, seconds, work, page) {
  const counts = () => (page ? page.evaluate(`({wakes: velotaPage.timers.wakes,
    timers: velotaPage.timers.count, rounds: velotaPage.timers.yields, pictures: velotaPage.picturesShown})`) : null);
  const countsBefore = await counts();
  const before = treeCpuSeconds(browser.child.pid);
  const serverBefore = soundServer && treeCpuSeconds(soundServer.pid);
  const wallBefore = Date.now();
  await work(seconds);
  const after = treeCpuSeconds(browser.child.pid);
  const serverSpent = soundServer ? spentBetween(serverBefore, treeCpuSeconds(soundServer.pid)).all : 0;
  const wall = (Date.now() - wallBefore) / 1000;
  const countsAfter = await counts();
  const rates = countsAfter ? '\n    per second: ' + Object.keys(countsAfter).map((name) =>
    `${((countsAfter[name] - countsBefore[name]) / wall).toFixed(1)} ${name}`).join(', ') : '';
  const share = (cpu) => `${((100 * cpu) / wall).toFixed(1)}%`;
  const spent = spentBetween(before, after);
  const parts = Object.keys(spent.byType).map((type) => `${type} ${share(spent.byType[type])}`);
  const threads = Object.entries(spent.byThread)
      .filter(([, cpu]) => cpu > 0).sort((a, b) => b[1] - a[1]).slice(0, 8)
      .map(([key, cpu]) => `${key} ${share(cpu)}`);
  const server = soundServer ? `; with the sound server ${share(spent.all + serverSpent)}` : '';
  return {wall, text: `${share(spent.all)} of a core (${parts.join(', ')})${server}\n    threads: ${threads.join(', ')}${rates}`};
}

async function main() {
  const size = download();
  console.log(`download: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.packed / 1024).toFixed(0)} KiB with gzip -9`);
  const server = await new Promise((resolve) => {
    const s = serve(siteDir, 0, (url) => resolve({s, url}));
  });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-figures-'));
  if (withSoundServer) {
    soundServer = await startSoundServer(scratch);
    // Chromium finds the server by these.
    for (const name of ['XDG_RUNTIME_DIR', 'HOME', 'PULSE_SERVER']) process.env[name] = soundServer.env[name];
    delete process.env.DBUS_SESSION_BUS_ADDRESS;
  }
  const browser = await Chromium.launch();
  try {
    const {toCover, toFrame} = await startUp(browser, server.url);
    console.log(`load to the cover: median ${median(toCover).toFixed(0)} ms (${toCover.map((t) => t.toFixed(0)).join(', ')})`);
    console.log(`tap to frame 1: median ${median(toFrame).toFixed(0)} ms (${toFrame.map((t) => t.toFixed(0)).join(', ')})`);

    // A server of its own: a new origin, which no service worker keeps yet.
    const fresh = await new Promise((resolve) => {
      const s = serve(siteDir, 0, (url) => resolve({s, url}));
    });
    const {first, second} = await visits(browser, fresh.url);
    fresh.s.close();
    fresh.s.closeAllConnections();
    console.log(`transfer: first visit ${(first / 1024).toFixed(0)} KiB, second visit ${(second / 1024).toFixed(1)} KiB`);

    const page = await startedPage(browser, server.url + (query ? `?${query}` : ''));
    await play(page, 2); // past the start
    const before = await page.evaluate('({news: velotaPage.lastFrame, sound: velotaPage.sound})');
    const playing = await cpuOver(browser, runSeconds, (seconds) => play(page, seconds), page);
    const after = await page.evaluate('({news: velotaPage.lastFrame, sound: velotaPage.sound, state: velotaPage.state, timers: velotaPage.timers})');
    const n = after.news;
    console.log(`run of ${playing.wall.toFixed(0)} s: ${n.frame - before.news.frame} frames, the game ${after.state}`);
    console.log(`processor, playing: ${playing.text}`);
    // (An older page, measured beside this one, does not say.)
    const latency = await page.evaluate('velotaPage.soundLatency ? velotaPage.soundLatency() : null');
    if (latency !== null) {
      console.log(`the sound: ${(1000 * latency).toFixed(1)} ms from the device's queue to its output, ` +
                  `and the sound node's queue before it`);
    }

    // As long as the goals' measure, 30 s: the game's pause pays once for the
    // browser's own work a second or two after the last sound.
    const pauseSeconds = Math.min(30, runSeconds);
    await page.key('down', 'KeyP');
    await pause(300);
    await page.key('up', 'KeyP');
    const gamePause = await cpuOver(browser, pauseSeconds, (seconds) => pause(seconds * 1000), page);
    console.log(`processor, the game's pause: ${gamePause.text}`);
    await page.key('down', 'KeyP');
    await pause(300);
    await page.key('up', 'KeyP');
    await play(page, 2);
    await page.evaluate(`Object.defineProperty(document, 'hidden', {value: true, configurable: true});
      document.dispatchEvent(new Event('visibilitychange')); true`);
    const pagePause = await cpuOver(browser, pauseSeconds, (seconds) => pause(seconds * 1000), page);
    console.log(`processor, the page's pause (tab hidden): ${pagePause.text}`);
    await page.evaluate(`delete document.hidden; true`);
    await page.key('down', 'ShiftLeft');
    await page.key('up', 'ShiftLeft');
    await play(page, 5);
    const end = await page.evaluate('({news: velotaPage.lastFrame, sound: velotaPage.sound, timers: velotaPage.timers})');
    const m = end.news;
    console.log(`waits to their deadline: ${m.waits}, late ${(m.meanLateMs * 1000).toFixed(0)} us mean, ` +
                `${m.worstLateMs.toFixed(2)} ms worst, ${m.lateOver1ms} over 1 ms (from the start)`);
    const woken = end.timers.wokenLateByTenthMs;
    const within = (tenths) => woken.slice(0, tenths).reduce((sum, c) => sum + (c || 0), 0);
    const all = within(woken.length);
    console.log(`the game woken at its deadline: ${all} times, ${(100 * within(5) / all).toFixed(1)}% within 0.5 ms, ` +
                `${(100 * within(10) / all).toFixed(1)}% within 1 ms`);
    console.log(`sleeps: ${end.timers.wakes} wakes of the game, ${end.timers.count} timers, ` +
                `${end.timers.yields} rounds of the event loop`);
    console.log(`sound, the whole run with both pauses: ${end.sound.underruns - before.sound.underruns} underruns, ` +
                `${end.sound.anchors - before.sound.anchors} times the sound was tied to the output again`);
    // What waking a resting sound device costs a tone's start: resume()
    // on a context of the same kind, after a rest.
    const resumes = await page.evaluate(`(async () => {
      const context = new AudioContext({latencyHint: 'interactive'});
      await context.resume();
      const times = [];
      for (let i = 0; i < 5; i += 1) {
        await context.suspend();
        await new Promise((resolve) => setTimeout(resolve, 300));
        const t = performance.now();
        await context.resume();
        times.push(performance.now() - t);
      }
      const latency = context.baseLatency + (context.outputLatency || 0);
      await context.close();
      return {times, latency};
    })()`);
    console.log(`the sound device woken from its rest: resume() ${resumes.times.map((t) => t.toFixed(1)).join(', ')} ms; ` +
                `output latency ${(1000 * resumes.latency).toFixed(1)} ms`);
    await page.close();
    await pause(2000); // the game's processes gone before the count starts

    const blank = await browser.open('about:blank');
    const empty = await cpuOver(browser, pauseSeconds, (seconds) => pause(seconds * 1000));
    console.log(`processor, an empty tab: ${empty.text}`);
    await blank.close();
    // The floor under the page playing: a tab that only runs a sound
    // context as the page's, and one that also runs a silent worklet.
    for (const [what, worklet] of soundFloor) {
      const tab = await browser.open(server.url + '/manifest.webmanifest');
      await tab.tap(10, 10); // the gesture a sound context needs
      await tab.evaluate(soundFloorScript(worklet));
      const floor = await cpuOver(browser, pauseSeconds, (seconds) => pause(seconds * 1000));
      console.log(`processor, a tab with ${what}: ${floor.text}`);
      await tab.close();
    }
  } finally {
    await browser.close();
    server.s.close();
    if (soundServer) await soundServer.stop();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
});
