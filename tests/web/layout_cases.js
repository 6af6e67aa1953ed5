// The page's layout at the sizes players bring, from a small phone held
// upright to a 4K screen: no control lies over the picture, every control
// is on the screen, a finger's controls are big enough to hit, and the
// page's pause mark lies over neither the picture nor a control. Then
// every screen at the same sizes (the cover, play, the page's pause, the
// end): nothing lies over anything else, every button is on the screen
// with its label whole and, on a touch screen, at least 48 px each way;
// a tap on the cover where nothing is starts the game.
'use strict';

const {check, framesPass, nextDraw} = require('./page_support');

// width, height, device pixel ratio, touch
const viewports = [
  ['small phone upright', 320, 480, 2, true],
  ['phone upright', 390, 844, 3, true],
  ['phone lying down', 844, 390, 3, true],
  ['small phone lying down', 568, 320, 2, true],
  ['tablet lying down', 1024, 768, 2, true],
  ['tablet upright', 768, 1024, 2, true],
  ['laptop', 1366, 768, 1, false],
  ['4:3 window', 1280, 960, 1, false],
  ['4K screen', 3840, 2160, 1, false],
  ['small window', 320, 480, 1, false],
];

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

async function pageAt(browser, url, width, height, scale, touch) {
  const page = await browser.open('about:blank');
  await page.send('Emulation.setDeviceMetricsOverride',
                  {width, height, deviceScaleFactor: scale, mobile: touch});
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: touch, maxTouchPoints: touch ? 5 : 1});
  await page.send('Page.navigate', {url: `${url}?start-time=43200`});
  await page.until('typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover');
  if (touch) {
    for (const type of ['touchStart', 'touchEnd']) {
      await page.send('Input.dispatchTouchEvent', {
        type, touchPoints: type === 'touchEnd' ? [] : [{x: width / 2, y: 10}],
      });
    }
  } else {
    await page.key('down', 'ShiftLeft');
    await page.key('up', 'ShiftLeft');
  }
  await page.until('velotaPage.state === "playing"', 'the game to start');
  await framesPass(page, 1);
  await nextDraw(page);
  return page;
}

// What a screen shows that a player reads or presses: the page's buttons
// and touch controls, the marks, and the panel's own lines and buttons,
// each with its box, whether it is a button, and whether its label is cut.
const shownOnScreen = `(() => {
  const shown = (e) => !e.hidden && e.getClientRects().length > 0 &&
      getComputedStyle(e).visibility !== 'hidden';
  const box = (e) => { const r = e.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; };
  // A label is cut when its text is wider than the room inside the
  // button's padding (the element's own widths are rounded to pixels: a
  // button as wide as its text may come half a pixel short).
  const cut = (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const style = getComputedStyle(e);
    return range.getBoundingClientRect().width >
        e.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) + 0.5;
  };
  const panel = [...document.querySelectorAll('.panel')].find(shown);
  const parts = [...document.querySelectorAll('[data-place], .mark')].filter(shown);
  if (panel) {
    // Its lines and its buttons (a table's rows are one part; its buttons
    // may scroll with it).
    for (const e of panel.children) if (shown(e)) parts.push(...(e.matches('.buttons') ? e.children : [e]));
    parts.push(...panel.querySelectorAll('.best button'));
  }
  const panelBox = panel ? box(panel) : null;
  return {panel: panelBox, scrolls: panel ? panel.scrollHeight > panel.clientHeight + 1 : false,
    parts: parts.filter(shown).map((e) => ({
      name: e.id || e.dataset.place || e.className || e.tagName, button: e.tagName === 'BUTTON',
      inTable: Boolean(e.closest('.best')), inPanel: Boolean(e.closest('.panel')), cut: e.tagName === 'BUTTON' && cut(e),
      ...box(e)}))};
})()`;

// The checks every screen passes; `what` names the screen.
function screenIsClear(seen, what, width, height, touch) {
  // A panel's parts as far as they show: the panel scrolls what does not fit.
  const clip = (p, c) => {
    const x = Math.max(p.x, c.x);
    const y = Math.max(p.y, c.y);
    return {...p, x, y, w: Math.max(0, Math.min(p.x + p.w, c.x + c.w) - x),
            h: Math.max(0, Math.min(p.y + p.h, c.y + c.h) - y)};
  };
  const parts = seen.parts.map((p) => (p.inPanel && seen.panel ? {...clip(p, seen.panel), whole: p} : p))
      .filter((p) => p.w > 0 && p.h > 0);
  for (const p of parts) {
    const whole = p.whole || p;
    check(!p.cut, `${what}: the label of ${p.name} is cut (${whole.w}x${whole.h})`);
    if (touch && p.button) check(whole.w >= 48 && whole.h >= 48, `${what}: ${p.name} only ${whole.w}x${whole.h}`);
    if (p.inTable) continue; // scrolls with its table, inside the panel
    check(p.x >= -0.5 && p.x + p.w <= width + 0.5, `${what}: ${p.name} ${JSON.stringify(p)} off the screen`);
    for (const q of parts) {
      if (q !== p && !q.inTable && overlap(p, q)) {
        check(false, `${what}: ${p.name} ${JSON.stringify(p)} over ${q.name} ${JSON.stringify(q)}`);
      }
    }
  }
}

const touchAt = async (page, x, y) => {
  for (const type of ['touchStart', 'touchEnd']) {
    await page.send('Input.dispatchTouchEvent',
                    {type, touchPoints: type === 'touchEnd' ? [] : [{x, y, radiusX: 1, radiusY: 1}]});
  }
};

const screens = viewports.map(([name, width, height, scale, touch]) => [
  `every screen, ${name} (${width}x${height}${touch ? ', touch' : ''}): nothing over anything, ` +
  'labels whole, a tap on the empty cover starts',
  async (browser, url) => {
    const page = await browser.open('about:blank');
    try {
      await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: scale, mobile: touch});
      await page.send('Emulation.setTouchEmulationEnabled', {enabled: touch, maxTouchPoints: touch ? 5 : 1});
      await page.send('Page.navigate', {url: `${url}?start-time=43200`});
      await page.until('typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover');
      const cover = await page.evaluate(shownOnScreen);
      screenIsClear(cover, 'the cover', width, height, touch);
      // The cover's middle, where none of its parts lies, as far from
      // them as it can be (a browser gives a finger near a button to it).
      const x = width / 2;
      let y = null;
      let room = 0;
      for (let t = cover.panel.y + 4; t < cover.panel.y + cover.panel.h; t += 2) {
        const gap = Math.min(...cover.parts.map((p) =>
          Math.max(p.y - t, t - (p.y + p.h), Math.abs(x - (p.x + p.w / 2)) - p.w / 2, 0) +
          (overlap(p, {x: x - 1, y: t - 1, w: 2, h: 2}) ? -1000 : 0)));
        if (gap > room) {
          room = gap;
          y = t;
        }
      }
      check(y !== null, 'no empty place on the cover');
      if (touch) await touchAt(page, x, y);
      else await page.tap(x, y);
      await page.until('velotaPage.state === "playing"', `the game to start on a tap at ${x},${y}`);
      await framesPass(page, 1);
      await nextDraw(page);
      screenIsClear(await page.evaluate(shownOnScreen), 'play', width, height, touch);
      await page.evaluate('velotaPage.hold(); true');
      screenIsClear(await page.evaluate(shownOnScreen), 'the page\'s pause', width, height, touch);
      await page.key('down', 'ShiftLeft'); // ends the page's pause
      await page.key('up', 'ShiftLeft');
      await page.key('down', 'Escape');
      await page.key('up', 'Escape');
      await page.until('velotaPage.state === "ended" && velotaReplays.saved', 'the end');
      await page.evaluate('velotaReplays.saved');
      await nextDraw(page);
      screenIsClear(await page.evaluate(shownOnScreen), 'the end', width, height, touch);
    } finally {
      await page.close();
    }
  }]);

module.exports = [...viewports.map(([name, width, height, scale, touch]) => [
  `layout, ${name} (${width}x${height}${touch ? ', touch' : ''}): controls beside the picture`,
  async (browser, url) => {
    const page = await pageAt(browser, url, width, height, scale, touch);
    try {
      const seen = await page.evaluate(`(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; };
        const shown = (e) => !e.hidden && getComputedStyle(e).visibility !== 'hidden' &&
                             getComputedStyle(e).display !== 'none';
        return {
          picture: box(document.getElementById('view')),
          beside: velotaPage.marksBeside,
          mark: (() => { const s = document.getElementById('held').style;
            return {x: parseFloat(s.left), y: parseFloat(s.top), w: parseFloat(s.width), h: parseFloat(s.height)}; })(),
          controls: [...document.querySelectorAll('[data-place]')].filter(shown)
            .map((e) => ({name: e.dataset.place, touch: e.dataset.touch !== undefined, ...box(e)})),
        };
      })()`);
      const p = seen.picture;
      check(p.w >= 100 && p.h >= 75, `picture only ${p.w}x${p.h}`);
      check(p.x >= 0 && p.y >= 0 && p.x + p.w <= width + 0.5 && p.y + p.h <= height + 0.5,
            `picture ${JSON.stringify(p)} off the screen`);
      const touchControls = seen.controls.filter((c) => c.touch);
      check(touchControls.length === (touch ? 6 : 0),
            `${touchControls.length} touch controls shown (${seen.controls.map((c) => c.name)})`);
      // The page's pause mark, where it would show: beside the picture
      // wherever there is room for it (a window of the picture's own shape
      // has none: the mark lies along its bottom edge).
      const m = seen.mark;
      if (seen.beside) {
        check(!overlap(m, p), `the pause mark ${JSON.stringify(m)} over the picture ${JSON.stringify(p)}`);
        for (const c of seen.controls) {
          check(!overlap(c, m), `the pause mark ${JSON.stringify(m)} over ${c.name} ${JSON.stringify(c)}`);
        }
      } else {
        check(width / height > 1.3 && width / height < 1.37 && !touch,
              `no room beside the picture for the pause mark (${JSON.stringify(m)})`);
      }
      for (const c of seen.controls) {
        check(!overlap(c, p), `${c.name} ${JSON.stringify(c)} over the picture ${JSON.stringify(p)}`);
        check(c.x >= 0 && c.y >= 0 && c.x + c.w <= width + 0.5 && c.y + c.h <= height + 0.5,
              `${c.name} ${JSON.stringify(c)} off the screen`);
        if (touch) check(c.w >= 48 && c.h >= 48, `${c.name} only ${c.w}x${c.h}`);
        for (const d of seen.controls) {
          if (d !== c) check(!overlap(c, d), `${c.name} over ${d.name}`);
        }
      }
    } finally {
      await page.close();
    }
  }]), ...screens];
