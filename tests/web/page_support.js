// What the page's tests share: the page started as a player starts it, its
// frames, its sound, and the one way a case fails.
'use strict';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until fn() (which may be async) is truthy, looking again every 50 ms
// for at most `ms`; its value. Fails naming what never came.
async function waitFor(fn, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await pause(50);
  }
}

// Like page.until, across a navigation: an evaluation that meets the old
// page going counts as not yet.
const untilAcrossLoad = (page, expression, what) =>
  waitFor(() => page.evaluate(expression).catch(() => false), what);

// Until the page's next animation frame has run: a picture or a layout
// asked for before it is drawn by then.
const nextDraw = (page) => page.evaluate(
  'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))');

// A fresh tab at the page, past its cover: started by a tap, as a player
// does. The same start time every run, so the same taxis and hazards come.
async function startedPage(browser, url, before = '') {
  const page = await browser.open(url.includes('?') ? url : `${url}?start-time=43200`);
  await page.until('velotaPage.state === "ready"', 'the cover to invite a key or tap');
  if (before) await page.evaluate(before);
  await page.tap(640, 480);
  // A game that cannot start ends at once.
  await page.until('["playing", "ended"].includes(velotaPage.state)', 'the game to start');
  return page;
}

const frameNow = (page) => page.evaluate('velotaPage.lastFrame ? velotaPage.lastFrame.frame : 0');
async function frameAfter(page, frame) {
  await page.until(`velotaPage.lastFrame && velotaPage.lastFrame.frame > ${frame}`,
                   `a frame after frame ${frame}`);
  return page.evaluate('velotaPage.lastFrame');
}
async function framesPass(page, count) {
  let news = await page.evaluate('velotaPage.lastFrame');
  for (let i = 0; i < count; i += 1) news = await frameAfter(page, news ? news.frame : 0);
  return news;
}
// The loudest sample the page's sound node played over the next `ms`.
async function loudestOver(page, ms) {
  const from = await page.evaluate('velotaPage.sound.reports.length');
  await pause(ms);
  return page.evaluate(`Math.max(0, ...velotaPage.sound.reports.slice(${from}).map((r) => r.peak))`);
}

function check(condition, problem) {
  if (!condition) throw new Error(problem);
}

// The middle of an element of the page, in CSS pixels.
const centreOf = (page, selector) => page.evaluate(`(() => {
  const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
})()`);

// Hides the tab as the browser would tell the page (a test's browser has
// no other window to bring in front).
const hideTab = `
  Object.defineProperty(document, 'hidden', {value: true, configurable: true});
  Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
  document.dispatchEvent(new Event('visibilitychange'))`;
const showTab = `
  delete document.hidden; delete document.visibilityState;
  document.dispatchEvent(new Event('visibilitychange'))`;

// A standard-mapping pad the page reads through navigator.getGamepads().
const fakePad = `
  window.pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
                buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
                axes: [0, 0, 0, 0]};
  navigator.getGamepads = () => [window.pad, null, null, null];
  window.press = (button, down) => {
    window.pad.buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
  };
  const connected = new Event('gamepadconnected');
  Object.defineProperty(connected, 'gamepad', {value: window.pad});
  window.dispatchEvent(connected);
  true`;

module.exports = {pause, waitFor, untilAcrossLoad, nextDraw, startedPage, frameNow, frameAfter, framesPass, loudestOver, check,
                  centreOf, hideTab, showTab, fakePad};
