// The page's layout at the sizes players bring, from a small phone held
// upright to a 4K screen: no control lies over the picture, every control
// is on the screen, a finger's controls are big enough to hit, and the
// page's pause mark lies over neither the picture nor a control.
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

module.exports = viewports.map(([name, width, height, scale, touch]) => [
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
  }]);
