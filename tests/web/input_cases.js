// The page's other ways in: fingers on the touch controls, a gamepad (in
// play, on the cover and the end screen), the keyboard on the cover, and a
// start that does not wait for a sound device, nor for one that never comes.
'use strict';

const {check, framesPass, centreOf, startedPage, fakePad} = require('./page_support');

const touch = (page, type, points) => page.send('Input.dispatchTouchEvent', {type, touchPoints: points});

// A page started by a finger, so its touch controls show.
async function touchedPage(browser, url) {
  const page = await browser.open(`${url}?start-time=43200`);
  await page.until('velotaPage.state === "ready"', 'the cover');
  await touch(page, 'touchStart', [{x: 640, y: 20}]);
  await touch(page, 'touchEnd', []);
  await page.until('velotaPage.state === "playing"', 'the game to start on a touch');
  await framesPass(page, 1);
  return page;
}

// The fake pad connected, its d-pad held right for three frames walks the player.
async function padWalks(page) {
  await page.evaluate(fakePad);
  const before = await framesPass(page, 1);
  await page.evaluate('press(15, true); true'); // d-pad right
  const walked = await framesPass(page, 3);
  await page.evaluate('press(15, false); true');
  check(walked.playerX >= before.playerX + 40, `the d-pad did not walk (${before.playerX}, ${walked.playerX})`);
}

module.exports = [
  ['a finger resting in the gap between Right and Left, then on Left, holds Left', async (browser, url) => {
    const page = await touchedPage(browser, url);
    const right = await centreOf(page, '[data-place="right"]');
    const left = await centreOf(page, '[data-place="left"]');
    const gap = {x: (right.x + left.x) / 2, y: (right.y + left.y) / 2};
    const under = await page.evaluate(`document.elementFromPoint(${gap.x}, ${gap.y}).dataset.place || 'none'`);
    check(under === 'none', `the point between Right and Left lies on ${under}, not in a gap`);
    await touch(page, 'touchStart', [{x: right.x, y: right.y, id: 1}]);
    await framesPass(page, 2);
    // In the gap for a frame of its own, so the moves are not merged.
    await touch(page, 'touchMove', [{...gap, id: 1}]);
    await framesPass(page, 1);
    await touch(page, 'touchMove', [{x: left.x, y: left.y, id: 1}]);
    // (Chromium hands moves on at the next animation frame.)
    const from = await framesPass(page, 1);
    const pressed = await page.evaluate('document.querySelector("[data-place=left]").getAttribute("aria-pressed")');
    const back = await framesPass(page, 3);
    await touch(page, 'touchEnd', []);
    check(pressed === 'true', `Left not shown pressed under the finger (${pressed})`);
    check(back.playerX <= from.playerX - 40, `not walking left after the gap (${from.playerX}, ${back.playerX})`);
  }],

  ['on the cover Tab reaches "Open a replay" and starts nothing; a key then starts', async (browser, url) => {
    const page = await browser.open(`${url}?start-time=43200`);
    await page.until('velotaPage.state === "ready"', 'the cover');
    // Past the page's buttons and the table's (the games kept before).
    for (let i = 0; i < 40; i += 1) {
      await page.key('down', 'Tab');
      await page.key('up', 'Tab');
      if (await page.evaluate('document.activeElement.matches(".open-replay")')) break;
    }
    const seen = await page.evaluate('({state: velotaPage.state, on: document.activeElement.textContent})');
    check(seen.state === 'ready' && seen.on === 'Open a replay', `after Tab: ${JSON.stringify(seen)}`);
    await page.key('down', 'ArrowRight');
    await page.key('up', 'ArrowRight');
    await page.until('velotaPage.state === "playing"', 'a game key to start the game');
  }],

  ['a pad starts a game from the cover and presses Play again at the end', async (browser, url) => {
    const page = await browser.open(`${url}?start-time=43200`);
    await page.until('velotaPage.state === "ready"', 'the cover');
    await page.evaluate(fakePad);
    await page.evaluate('press(0, true); true');
    await page.until('velotaPage.state === "playing"', 'the south button to start the game');
    await page.evaluate('press(0, false); true');
    await framesPass(page, 1);
    await page.key('down', 'Escape');
    await page.key('up', 'Escape');
    await page.until('velotaPage.state === "ended"', 'the end');
    await page.evaluate('window.before = true; press(9, true); true'); // Start
    await page.until('typeof window.before === "undefined" && typeof velotaPage !== "undefined" && ' +
                     'velotaPage.state === "ready"', 'Play again to load the page again');
  }],

  ['the first frame is on the screen before the sound device opens', async (browser, url) => {
    const page = await startedPage(browser, url);
    await page.until('velotaPage.sound.state === "on"', 'the sound');
    const times = await page.evaluate('({frame: velotaPage.firstFrameAt, sound: velotaPage.sound.openedAt})');
    check(times.sound >= times.frame, `the sound device opened ${(times.frame - times.sound).toFixed(1)} ms ` +
          'before the first frame');
  }],

  ['a finger slid from Right onto Left lets go of Right and holds Left', async (browser, url) => {
    const page = await touchedPage(browser, url);
    const right = await centreOf(page, '[data-place="right"]');
    const left = await centreOf(page, '[data-place="left"]');
    const before = await framesPass(page, 1);
    await touch(page, 'touchStart', [{x: right.x, y: right.y, id: 1}]);
    const walked = await framesPass(page, 3);
    check(walked.playerX >= before.playerX + 40, `Right did not walk (${before.playerX}, ${walked.playerX})`);
    await touch(page, 'touchMove', [{x: (right.x + left.x) / 2, y: right.y, id: 1}]);
    await touch(page, 'touchMove', [{x: left.x, y: left.y, id: 1}]);
    const from = await framesPass(page, 1);
    const back = await framesPass(page, 3);
    await touch(page, 'touchEnd', []);
    // Right still held with Left would leave him standing.
    check(back.playerX <= from.playerX - 40, `not walking left after the slide (${from.playerX}, ${back.playerX})`);
    const stopped = await framesPass(page, 1);
    const still = await framesPass(page, 2);
    check(still.playerX === stopped.playerX || still.playerX === 1,
          `still walking after the finger lifted (${stopped.playerX}, ${still.playerX})`);
  }],

  ['two fingers: Right held while another taps Jump', async (browser, url) => {
    const page = await touchedPage(browser, url);
    const right = await centreOf(page, '[data-place="right"]');
    const jump = await centreOf(page, '[data-place="jump"]');
    await touch(page, 'touchStart', [{x: right.x, y: right.y, id: 1}]);
    await framesPass(page, 1);
    await touch(page, 'touchStart', [{x: right.x, y: right.y, id: 1}, {x: jump.x, y: jump.y, id: 2}]);
    let jumped = false;
    for (let i = 0; i < 4 && !jumped; i += 1) jumped = (await framesPass(page, 1)).jumpPhase > 0;
    // (Chromium's touchEnd names the points that go up.)
    await touch(page, 'touchEnd', [{x: jump.x, y: jump.y, id: 2}]);
    // Down again after the jump: Right, still under the first finger, walks.
    let landed = await framesPass(page, 1);
    for (let i = 0; i < 6 && landed.jumpPhase > 0; i += 1) landed = await framesPass(page, 1);
    // A step right in one of the next frames (a taxi may knock him back).
    const xs = [landed.playerX];
    for (let i = 0; i < 3; i += 1) xs.push((await framesPass(page, 1)).playerX);
    await touch(page, 'touchEnd', []);
    check(jumped, 'no jump from the second finger');
    check(xs.some((x, i) => i > 0 && x === xs[i - 1] + 20) || xs[0] >= 600,
          `Right let go with the second finger (${xs})`);
  }],

  ['a gamepad\'s d-pad walks and its south button jumps', async (browser, url) => {
    const page = await browser.open(`${url}?start-time=43200`);
    await page.until('velotaPage.state === "ready"', 'the cover');
    await page.tap(640, 480);
    await page.until('velotaPage.state === "playing"', 'the game to start');
    await padWalks(page);
    await framesPass(page, 1);
    await page.evaluate('press(0, true); true'); // A, south
    let jumped = false;
    for (let i = 0; i < 4 && !jumped; i += 1) jumped = (await framesPass(page, 1)).jumpPhase > 0;
    await page.evaluate('press(0, false); true');
    check(jumped, 'no jump on the south button');
    const hidden = await page.evaluate('document.querySelector("[data-place=left]").hidden');
    check(hidden, 'touch controls shown while the pad plays');
  }],

  ['a pad taken up while the keyboard plays is looked for once the keys have rested, and walks',
    async (browser, url) => {
      const page = await browser.open(`${url}?start-time=43200`);
      await page.until('velotaPage.state === "ready"', 'the cover');
      await page.key('down', 'ShiftLeft');
      await page.key('up', 'ShiftLeft');
      await page.until('velotaPage.state === "playing"', 'the game to start');
      await page.key('down', 'ArrowLeft');
      await page.key('up', 'ArrowLeft');
      check(!(await page.evaluate('velotaPage.watchingPads()')), 'pads looked for while the keyboard plays');
      await page.until('velotaPage.watchingPads()', 'pads looked for after the keys rested',
                       5 + (await page.evaluate('velotaPage.lookForPadsAfterMs')) / 1000);
      await padWalks(page);
      // A pad that is there is read whatever the keyboard does.
      await page.key('down', 'ArrowLeft');
      await page.key('up', 'ArrowLeft');
      check(await page.evaluate('velotaPage.watchingPads()'), 'a connected pad no longer watched');
    }],

  ['a sound device that never starts: the key starts the game at once and the page says "no sound"',
    async (browser, url) => {
      const page = await browser.open(`${url}?start-time=43200`);
      await page.until('velotaPage.state === "ready"', 'the cover');
      await page.evaluate('AudioWorklet.prototype.addModule = () => new Promise(() => {}); true');
      await page.key('down', 'ShiftLeft');
      await page.key('up', 'ShiftLeft');
      await page.until('velotaPage.firstFrameAt !== null', 'frame 1');
      const started = await page.evaluate('velotaPage.firstFrameAt - velotaPage.startedAt');
      check(started < 900, `frame 1 came ${started.toFixed(0)} ms after the key`);
      await page.until('velotaPage.sound.state === "none"', 'the page to give up on the sound', 5);
      const said = await page.evaluate(`({text: document.getElementById('note').textContent,
                                          shown: !document.getElementById('note').hidden})`);
      check(said.shown && /no sound/.test(said.text), `the page says ${JSON.stringify(said)}`);
      const going = await framesPass(page, 3);
      check(going.frame >= 4, 'the game stopped without sound');
    }],
];
