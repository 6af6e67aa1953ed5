// The page's other ways in: fingers on the touch controls, a gamepad, and
// a start that does not wait for a sound device that never comes.
'use strict';

const {check, framesPass, centreOf, fakePad} = require('./page_support');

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
