// The page in a real headless Chromium, served on 127.0.0.1, driven as a
// player would: keys and taps through the browser's own input events, the
// picture read back from the page's canvas, the sound from the page's
// sound node, the end from the page's own words.
//
//   node tests/web/page_test.js SITE_DIR HOST_BUILD_DIR
//
// HOST_BUILD_DIR holds bin/velota-sim and data/ (the pictures the page was
// packed with). Prints one line per case; exit status 1 when any failed.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {Chromium} = require('./chromium');
const {runChild} = require('./children');
const {simFirstFrame} = require('./sim_frames');
const {serve} = require('../../hosts/web/serve');

const [siteDir, hostBuild] = process.argv.slice(2);
if (!siteDir || !hostBuild) {
  console.error('usage: node page_test.js SITE_DIR HOST_BUILD_DIR');
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-page-test-'));
const {pause, untilAcrossLoad, nextDraw, startedPage, frameNow, framesPass, loudestOver, check,
       hideTab} = require('./page_support');

// ---- Fixtures ----


// A copy of the site whose data package lacks one file.
function siteWithout(missing) {
  const site = path.join(scratch, `site-without-${missing}`);
  const data = path.join(scratch, `data-without-${missing}`);
  fs.mkdirSync(site);
  fs.mkdirSync(data);
  for (const file of fs.readdirSync(siteDir)) {
    if (!file.startsWith('velota-data') && !file.endsWith('.data')) {
      fs.copyFileSync(path.join(siteDir, file), path.join(site, file));
    }
  }
  const source = path.join(hostBuild, 'data');
  for (const file of fs.readdirSync(source)) {
    if (file !== missing) fs.copyFileSync(path.join(source, file), path.join(data, file));
  }
  // Packed to the same place in the page's file system as the real package.
  const packed = fs.readFileSync(path.join(siteDir, 'velota-data.js'), 'latin1');
  const mount = /"filename":\s*"([^"]*)\/spri"/.exec(packed)[1];
  const packager = process.env.VELOTA_FILE_PACKAGER || '/usr/share/emscripten/tools/file_packager.py';
  runChild('python3', [packager, path.join(site, 'velota.data'), '--preload',
                       `${data}@${mount}`, `--js-output=${path.join(site, 'velota-data.js')}`],
           {stdio: 'ignore'});
  return site;
}

// ---- The cases ----

const cases = [
  ['frame 1 on the canvas equals velota-sim\'s frame 1, pixel for pixel', async (browser, url) => {
    const expected = simFirstFrame(hostBuild, scratch, 43200);
    const page = await startedPage(browser, `${url}?start-time=43200`, `
      window.firstFrame = new Promise((resolve) => velotaPage.watchFrames((news) => {
        if (news.frame !== 1) return;
        const screen = document.getElementById('screen');
        const pixels = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        let text = '';
        for (let i = 0; i < pixels.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
        }
        resolve({width: screen.width, height: screen.height, rgba: btoa(text)});
      }));
      true`);
    const shot = await page.evaluate('window.firstFrame');
    check(shot.width === expected.width && shot.height === expected.height,
          `canvas ${shot.width}x${shot.height}, velota-sim ${expected.width}x${expected.height}`);
    const rgba = Buffer.from(shot.rgba, 'base64');
    let differing = 0;
    let first = -1;
    for (let i = 0; i < rgba.length; i += 4) {
      if (rgba.compare(expected.rgba, i, i + 4, i, i + 4) !== 0) {
        differing += 1;
        if (first < 0) first = i / 4;
      }
    }
    check(differing === 0, `${differing} pixels differ, the first at ` +
          `(${first % shot.width}, ${Math.floor(first / shot.width)})`);
  }],

  ['holding Right walks the player right; letting go stops him', async (browser, url) => {
    const page = await startedPage(browser, url);
    const before = await framesPass(page, 1);
    await page.key('down', 'ArrowRight');
    const walked = await framesPass(page, 3);
    await page.key('up', 'ArrowRight');
    check(walked.playerX >= before.playerX + 40,
          `player at ${before.playerX}, then at ${walked.playerX} after three frames of Right`);
    const stopped = await framesPass(page, 2);
    const still = await framesPass(page, 2);
    // No further right (a taxi that reaches him puts him back at the left).
    check(still.playerX <= stopped.playerX,
          `player still walking after Right went up (${stopped.playerX}, then ${still.playerX})`);
  }],

  ['a tap on Alt, down and up at once, throws a fire bomb', async (browser, url) => {
    const page = await startedPage(browser, url);
    const before = await framesPass(page, 1);
    check(before.shotsInFlight === 0, 'a fire bomb in flight before Alt');
    await page.key('down', 'AltLeft');
    await page.key('up', 'AltLeft');
    let thrown = false;
    for (let i = 0; i < 3 && !thrown; i += 1) thrown = (await framesPass(page, 1)).shotsInFlight > 0;
    check(thrown, 'no fire bomb in flight in the three frames after the tap');
  }],

  ['the speaker sounds during play and is silent in a pause', async (browser, url) => {
    const page = await startedPage(browser, url);
    await framesPass(page, 1);
    const playing = await loudestOver(page, 1000);
    check(playing > 0.05, `loudest sample ${playing} during play (the footsteps)`);
    await page.key('down', 'KeyP');
    // Past the next frame, which sees P and pauses, and let go within the
    // pause's own half second, which a P still held would end.
    await pause(400);
    await page.key('up', 'KeyP');
    const reports = await page.evaluate('velotaPage.sound.reports.length');
    // Died away: a report of silence came, or the page put the device to rest.
    await page.until(`velotaPage.sound.reports.slice(${reports}).some((r) => r.peak < 0.001) || ` +
                     'velotaPage.soundDevice() === "suspended"', 'the last footstep to die away in the pause');
    const pausedAt = await frameNow(page);
    const paused = await loudestOver(page, 1000);
    check(paused < 0.001, `loudest sample ${paused} in the pause`);
    check(await frameNow(page) === pausedAt, 'frames went on in the pause');
  }],

  ['Escape ends the program and the page says so', async (browser, url) => {
    const page = await startedPage(browser, url);
    await framesPass(page, 1);
    await page.key('down', 'Escape');
    await page.key('up', 'Escape');
    await page.until('velotaPage.state === "ended"', 'the end after a tap on Escape');
    const words = await page.evaluate(`({
      shown: !document.getElementById('ending').hidden,
      title: document.getElementById('ending-title').textContent,
      report: document.getElementById('report').textContent,
      again: document.getElementById('again').textContent,
      how: velotaPage.end.how})`);
    check(words.shown && words.how === 'escape', `ending ${JSON.stringify(words)}`);
    check(words.title === 'The game has ended.' && words.report === '' && words.again === 'Play again',
          `the page says ${JSON.stringify(words)}`);
    // Play again: the page starts over at its cover.
    const again = await page.evaluate(`(() => {
      const box = document.getElementById('again').getBoundingClientRect();
      return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    })()`);
    await page.tap(again.x, again.y);
    await untilAcrossLoad(page, 'typeof velotaPage !== "undefined" && velotaPage.state === "ready" && ' +
                          '!velotaPage.end', 'the cover again after Play again');
  }],

  ['a page packed without "spri" shows the failure report', async (browser, url, servers) => {
    const site = siteWithout('spri');
    const broken = await servers.start(site);
    const page = await startedPage(browser, broken);
    await page.until('velotaPage.state === "ended"', 'the end after the failure');
    const words = await page.evaluate(`({
      how: velotaPage.end.how,
      title: document.getElementById('ending-title').textContent,
      report: document.getElementById('report').textContent})`);
    check(words.how === 'failure', `ended by ${words.how}`);
    check(/^File not found in line 70 of module VELOTA {3}at address [0-9A-F]{4}:[0-9A-F]{4}$/
              .test(words.report), `report ${JSON.stringify(words.report)}`);
    check(words.title === 'The game stopped with a failure:', `title ${JSON.stringify(words.title)}`);
  }],

  ['the game\'s keys have no browser action; other keys keep theirs', async (browser, url) => {
    const page = await startedPage(browser, url, `
      window.refused = {};
      window.addEventListener('keydown', (e) => { window.refused[e.code] = e.defaultPrevented; });
      true`);
    await framesPass(page, 1);
    const table = [['ArrowUp', true], ['ArrowLeft', true], ['ArrowRight', true], ['Space', true],
                   ['AltLeft', true], ['KeyP', true], ['ShiftLeft', false]];
    for (const [code] of table) {
      await page.key('down', code);
      await page.key('up', code);
    }
    const refused = await page.evaluate('window.refused');
    const wrong = table.filter(([code, expected]) => refused[code] !== expected);
    check(wrong.length === 0, `default actions refused: ${JSON.stringify(refused)}`);
  }],

  ['a touch screen\'s buttons walk the player through the same keys', async (browser, url) => {
    const page = await browser.open(`${url}?start-time=43200`);
    await page.until('velotaPage.state === "ready"', 'the cover');
    const touch = (type, x, y) => page.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{x, y}],
    });
    await touch('touchStart', 640, 300);
    await touch('touchEnd');
    await page.until('velotaPage.state === "playing"', 'the game to start on a touch');
    const button = await page.evaluate(`(() => {
      const shown = !document.getElementById('touch').hidden;
      const box = document.querySelector('#touch [data-code="ArrowRight"]').getBoundingClientRect();
      return {shown, x: box.x + box.width / 2, y: box.y + box.height / 2};
    })()`);
    check(button.shown, 'no on-screen buttons after a touch');
    const before = await framesPass(page, 1);
    await touch('touchStart', button.x, button.y);
    const walked = await framesPass(page, 3);
    await touch('touchEnd');
    check(walked.playerX >= before.playerX + 40,
          `player at ${before.playerX}, then at ${walked.playerX} with Right touched`);
    const stopped = await framesPass(page, 2);
    const still = await framesPass(page, 2);
    check(still.playerX <= stopped.playerX, 'player still walking after the touch ended');
  }],

  ['the Full screen button fills the screen, and again leaves it', async (browser, url) => {
    const page = await startedPage(browser, url);
    await framesPass(page, 1);
    // Where the button is now: full screen moves it.
    const button = () => page.evaluate(`(() => {
      const box = document.getElementById('fullscreen').getBoundingClientRect();
      return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    })()`);
    // The page's buttons over the picture show when the mouse moves.
    const moveTo = (at) => page.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: at.x, y: at.y});
    let at = await button();
    await moveTo(at);
    await page.tap(at.x, at.y);
    await page.until('document.fullscreenElement !== null', 'full screen');
    // The page lays itself out again for the new size.
    await page.until(`(() => {
      const box = document.getElementById('fullscreen').getBoundingClientRect();
      return box.right <= innerWidth && box.bottom <= innerHeight;
    })()`, 'the button in the full screen');
    at = await button();
    await moveTo(at);
    await page.tap(at.x, at.y);
    await page.until('document.fullscreenElement === null', 'the window again');
    check(await page.evaluate('velotaPage.state') === 'playing', 'the game stopped');
  }],

  ['the picture fills the largest 4:3 area of the window, centred', async (browser, url) => {
    const page = await startedPage(browser, url);
    await framesPass(page, 1);
    // Window (CSS pixels, device pixel ratio) -> the view's place and its
    // backing store in device pixels.
    const table = [
      [1280, 960, 1, {x: 0, y: 0, w: 1280, h: 960, backW: 1280, backH: 960}],
      [1600, 900, 1, {x: 200, y: 0, w: 1200, h: 900, backW: 1200, backH: 900}],
      [800, 1000, 1, {x: 0, y: 200, w: 800, h: 600, backW: 800, backH: 600}],
      [640, 480, 2, {x: 0, y: 0, w: 640, h: 480, backW: 1280, backH: 960}],
    ];
    for (const [width, height, deviceScaleFactor, expected] of table) {
      await page.send('Emulation.setDeviceMetricsOverride',
                      {width, height, deviceScaleFactor, mobile: false});
      await framesPass(page, 1);
      await nextDraw(page);
      const view = await page.evaluate(`(() => {
        const view = document.getElementById('view');
        const box = view.getBoundingClientRect();
        return {x: box.x, y: box.y, w: box.width, h: box.height,
                backW: view.width, backH: view.height};
      })()`);
      check(JSON.stringify(view) === JSON.stringify(expected),
            `${width}x${height} at ${deviceScaleFactor}: ${JSON.stringify(view)}`);
    }
  }],

  // Only the parts of the screen that a changed part of the picture reaches
  // are drawn again: after a walk, what shows equals the picture drawn
  // whole, smoothed and sharp, at a size with whole and with uneven factors.
  ...[['', 1280, 960], ['', 1000, 700], ['sharp', 1000, 700]].map(([query, width, height]) => [
    `the screen drawn in parts equals it drawn whole (${query || 'smooth'}, ${width}x${height})`,
    async (browser, url) => {
      const page = await startedPage(browser, `${url}?start-time=43200${query ? `&${query}` : ''}`);
      await page.send('Emulation.setDeviceMetricsOverride',
                      {width, height, deviceScaleFactor: 1, mobile: false});
      await framesPass(page, 1);
      await page.key('down', 'ArrowRight');
      await framesPass(page, 3);
      await page.key('up', 'ArrowRight');
      await framesPass(page, 2);
      await page.evaluate('velotaPage.hold(); true');
      await nextDraw(page);
      const screenNow = `(() => {
        const view = document.getElementById('view');
        const pixels = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        let sum = 0;
        for (let i = 0; i < pixels.length; i += 1) sum = (sum * 31 + pixels[i]) >>> 0;
        return {w: view.width, h: view.height, sum, inPart: velotaPage.drawnInPart};
      })()`;
      const drawn = await page.evaluate(screenNow);
      check(drawn.inPart > 0, 'no picture was drawn in part');
      await page.evaluate('velotaPage.drawAll(); true');
      await nextDraw(page);
      const whole = await page.evaluate(screenNow);
      check(drawn.w === whole.w && drawn.h === whole.h && drawn.sum === whole.sum,
            `drawn in parts ${JSON.stringify(drawn)}, whole ${JSON.stringify(whole)}`);
    }]),

  // The two ways a page loses the keyboard: the window's focus goes to
  // another, or the tab is hidden. The page holds the game meanwhile.
  ...[['the window losing the focus', 'window.dispatchEvent(new FocusEvent("blur"))'],
      ['the tab being hidden', hideTab]].map(([how, lose]) => [
    `${how} lets go of a held key and holds the game until a key`, async (browser, url) => {
      const page = await startedPage(browser, url);
      await framesPass(page, 1);
      await page.key('down', 'ArrowRight');
      await framesPass(page, 1);
      await page.evaluate(`${lose}; true`);
      const heldAt = await page.evaluate('({frame: velotaPage.lastFrame.frame, clock: velotaPage.machineNow()})');
      await pause(500); // a while in which nothing of the game may happen
      const held = await page.evaluate(`({frame: velotaPage.lastFrame.frame, clock: velotaPage.machineNow(),
        mark: !document.getElementById('held').hidden})`);
      check(held.mark, 'no mark that the page holds the game');
      check(held.frame === heldAt.frame && held.clock === heldAt.clock,
            `the game went on while held: ${JSON.stringify([heldAt, held])}`);
      await page.key('up', 'ArrowRight');
      if (how.includes('hidden')) await page.evaluate('delete document.hidden; delete document.visibilityState; true');
      await page.key('down', 'ShiftLeft');
      await page.key('up', 'ShiftLeft');
      const stopped = await framesPass(page, 1);
      const still = await framesPass(page, 2);
      check(still.playerX <= stopped.playerX,
            `player still walking (${stopped.playerX}, then ${still.playerX})`);
    }]),
  ...require('./layout_cases'),
  ...require('./pause_cases'),
  ...require('./input_cases'),
  ...require('./keys_cases'),
  ...require('./site_cases'),
];

// ---- Running them ----

// A case that stops making progress fails with its name, and the rest run.
const CASE_LIMIT_SECONDS = 120;
function withinLimit(running) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`did not finish within ${CASE_LIMIT_SECONDS} s`)),
                       CASE_LIMIT_SECONDS * 1000);
  });
  return Promise.race([running, limit]).finally(() => clearTimeout(timer));
}

async function main() {
  const servers = {
    list: [],
    start(folder) {
      return new Promise((resolve) => {
        const server = serve(folder, 0, (address) => {
          server.address_ = address;
          resolve(address);
        });
        this.list.push(server);
      });
    },
    // Stopped at once, its open connections too.
    stop(address) {
      const server = this.list.find((s) => s.address_ === address);
      return new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      });
    },
  };
  const url = await servers.start(siteDir);
  const browser = await Chromium.launch();
  let failed = 0;
  try {
    // VELOTA_PAGE_CASES=regex runs only the cases it matches.
    const only = process.env.VELOTA_PAGE_CASES ? new RegExp(process.env.VELOTA_PAGE_CASES) : null;
    for (const [name, run] of cases) {
      if (only && !only.test(name)) continue;
      try {
        await withinLimit(run(browser, url, servers));
        console.log(`ok - ${name}`);
      } catch (problem) {
        failed += 1;
        console.log(`not ok - ${name}: ${problem.message}`);
      }
    }
  } finally {
    await browser.close();
    for (const server of servers.list) {
      server.close();
      server.closeAllConnections();
    }
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  console.log(failed === 0 ? `all ${cases.length} page tests passed`
                           : `${failed} of ${cases.length} page tests failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

// Ends here even if a case that ran past its limit left work behind.
main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
}).then(() => process.exit());
