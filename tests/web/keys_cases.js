// The player's keys on the page: the Keys dialog, by keyboard alone, gives
// jump W; W jumps and Up no longer does; a browser's key is refused; the
// choice outlives a reload; Reset brings Up back. A pad's B given to jump
// in the dialog jumps. The touch controls keep their actions.
'use strict';

const {check, framesPass, centreOf, startedPage, fakePad} = require('./page_support');

const dialogOpen = 'document.getElementById("keys-dialog").open';
const hint = (page) => page.evaluate('document.getElementById("keys-hint").textContent');

// Whether holding the key makes the player jump within a few frames; then
// he is let land.
async function jumpsOn(page, code) {
  await framesPass(page, 1);
  await page.key('down', code);
  let jumped = false;
  for (let i = 0; i < 4 && !jumped; i += 1) jumped = (await framesPass(page, 1)).jumpPhase > 0;
  await page.key('up', code);
  for (let i = 0; i < 12 && (await framesPass(page, 1)).jumpPhase > 0; i += 1);
  return jumped;
}

async function coverThenPlay(browser, url, page = null) {
  if (!page) page = await browser.open(`${url}?start-time=43200`);
  await page.until('typeof velotaPage !== "undefined" && velotaPage.state === "ready" && ' +
                   '!document.getElementById("keys").disabled',
                   'the cover and its Keys button');
  return page;
}

async function play(page) {
  await page.tap(640, 480);
  await page.until('velotaPage.state === "playing"', 'the game to start');
}

// A click on the element; the mouse moves there first, as a hand does, so
// buttons that float over the picture show.
async function tapOn(page, selector) {
  const at = await centreOf(page, selector);
  await page.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: at.x, y: at.y});
  await page.tap(at.x, at.y);
}

module.exports = [
  ['the Keys dialog gives jump W by keyboard alone; W jumps, Up not; a reload keeps it; Reset brings Up back', async (browser, url) => {
    const page = await coverThenPlay(browser, url);
    try {
      // Opened from the cover, the dialog does not start the game.
      await tapOn(page, '#keys');
      await page.until(dialogOpen, 'the dialog to open');
      check(await page.evaluate('velotaPage.state === "ready"'), 'opening the dialog started the game');
      const label = await page.evaluate(`(() => {
        const d = document.getElementById('keys-dialog');
        return document.getElementById(d.getAttribute('aria-labelledby')).textContent;
      })()`);
      check(label === 'Keys', `the dialog is labelled "${label}"`);
      // Focus starts on the first action; Tab twice reaches jump, Space chooses it.
      check(await page.evaluate('document.activeElement.dataset.action === "left"'),
            'the focus is not on the first action');
      for (const code of ['Tab', 'Tab']) {
        await page.key('down', code);
        await page.key('up', code);
      }
      check(await page.evaluate('document.activeElement.dataset.action === "jump"'),
            'Tab did not reach jump');
      await page.key('down', 'Space');
      await page.key('up', 'Space');
      await page.until('document.querySelector(\'[data-action="jump"]\').getAttribute("aria-pressed") === "true"',
                       'jump to wait for its key');
      // A browser's key is refused with a word, and jump still waits.
      await page.key('down', 'F5');
      await page.key('up', 'F5');
      check((await hint(page)).includes('F5 is kept'), `F5 was not refused: "${await hint(page)}"`);
      await page.key('down', 'KeyW');
      await page.key('up', 'KeyW');
      check((await hint(page)).startsWith('W now does jump'), `the hint says "${await hint(page)}"`);
      const row = await page.evaluate('document.querySelector(\'[data-action="jump"]\').textContent');
      check(row.startsWith('Jump: W;'), `jump's row reads "${row}"`);
      await page.key('down', 'Escape');
      await page.key('up', 'Escape');
      await page.until(`!${dialogOpen}`, 'Escape to close the dialog');
      const cover = await page.evaluate('document.getElementById("cover-keys").textContent');
      check(cover.includes('W jumps'), `the cover says "${cover}"`);

      await play(page);
      check(await jumpsOn(page, 'KeyW'), 'W did not jump');
      check(!(await jumpsOn(page, 'ArrowUp')), 'Up still jumped');

      await page.evaluate('location.reload(); true');
      await coverThenPlay(browser, url, page);
      check((await page.evaluate('velotaKeys.lines()')).includes('key.jump = KeyW\n'),
            'the choice did not outlive the reload');
      await play(page);
      check(await jumpsOn(page, 'KeyW'), 'W did not jump after the reload');

      // In play, the dialog holds the game; Reset gives every action its keys again.
      await tapOn(page, '#keys');
      await page.until(dialogOpen, 'the dialog to open in play');
      check(await page.evaluate('velotaPage.held'), 'the game went on under the dialog');
      await tapOn(page, '#keys-reset');
      await page.until('velotaKeys.lines().includes("key.jump = ArrowUp, Numpad8\\n")', 'Reset');
      await tapOn(page, '#keys-close');
      await page.until(`!${dialogOpen}`, 'Close');
      await page.tap(640, 480); // the page's pause ends
      await page.until('!velotaPage.held', 'the game to go on');
      check(await jumpsOn(page, 'ArrowUp'), 'Up did not jump after Reset');
      check(!(await jumpsOn(page, 'KeyW')), 'W still jumped after Reset');
      check(await page.evaluate('localStorage.getItem("velota.keys") === null'),
            'Reset left a choice in storage');
    } finally {
      await page.evaluate('localStorage.removeItem("velota.keys"); true');
    }
  }],

  ['a pad button pressed in the Keys dialog becomes the action\'s: B given to jump jumps', async (browser, url) => {
    const page = await startedPage(browser, url);
    try {
      await page.evaluate(fakePad);
      await framesPass(page, 1);
      await tapOn(page, '#keys');
      await page.until(dialogOpen, 'the dialog to open');
      await tapOn(page, '[data-action="jump"]');
      await page.evaluate('press(1, true); true'); // the east button, B
      await page.until('velotaKeys.lines().includes("pad.jump = b\\n")', 'B to be given to jump');
      await page.evaluate('press(1, false); true');
      check((await hint(page)).startsWith('the pad\'s B now does jump'), `the hint says "${await hint(page)}"`);
      await tapOn(page, '#keys-close');
      await page.until(`!${dialogOpen}`, 'Close');
      await page.tap(640, 480); // the page's pause ends
      await page.until('!velotaPage.held', 'the game to go on');
      await framesPass(page, 1);
      await page.evaluate('press(1, true); true');
      let jumped = false;
      for (let i = 0; i < 4 && !jumped; i += 1) jumped = (await framesPass(page, 1)).jumpPhase > 0;
      await page.evaluate('press(1, false); true');
      check(jumped, 'B did not jump');
    } finally {
      await page.evaluate('localStorage.removeItem("velota.keys"); true');
    }
  }],

  ['the touch controls keep their actions whatever the keys: Jump jumps with jump on W', async (browser, url) => {
    const page = await coverThenPlay(browser, url);
    try {
      await page.evaluate('localStorage.setItem("velota.keys", "key.jump = KeyW\\n"); location.reload(); true');
      await coverThenPlay(browser, url, page);
      const touch = (type, points) => page.send('Input.dispatchTouchEvent', {type, touchPoints: points});
      await touch('touchStart', [{x: 640, y: 20}]);
      await touch('touchEnd', []);
      await page.until('velotaPage.state === "playing"', 'the game to start on a touch');
      check((await page.evaluate('velotaKeys.lines()')).includes('key.jump = KeyW\n'), 'the keys kept were not read');
      const jump = await centreOf(page, '[data-place="jump"]');
      await framesPass(page, 1);
      await touch('touchStart', [{x: jump.x, y: jump.y, id: 1}]);
      let jumped = false;
      for (let i = 0; i < 4 && !jumped; i += 1) jumped = (await framesPass(page, 1)).jumpPhase > 0;
      await touch('touchEnd', [{x: jump.x, y: jump.y, id: 1}]);
      check(jumped, 'the Jump control did not jump');
    } finally {
      await page.evaluate('localStorage.removeItem("velota.keys"); true');
    }
  }],
];
