// The page's program records every game: a game played in headless
// Chromium, with holds, taps and the pause, gives its replay to the page,
// and velota-sim replays it with every checkpoint and the end agreeing; the
// page's own check says the same, and refuses a replay that was changed.
//
//   node tests/web/replay_test.js SITE_DIR HOST_BUILD_DIR
'use strict';

const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {Chromium} = require('./chromium');
const {serve} = require('../../hosts/web/serve');

const [siteDir, hostBuild] = process.argv.slice(2);
if (!siteDir || !hostBuild) {
  console.error('usage: node replay_test.js SITE_DIR HOST_BUILD_DIR');
  process.exit(2);
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function check(condition, problem) {
  if (!condition) throw new Error(problem);
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-replay-test-'));
  let server;
  const url = await new Promise((resolve) => { server = serve(siteDir, 0, resolve); });
  const browser = await Chromium.launch();
  try {
    const page = await browser.open(`${url}?start-time=43200`);
    await page.until('velotaPage.state === "ready"', 'the cover');
    await page.tap(640, 480);
    await page.until('velotaPage.state === "playing"', 'the game to start');
    // Holds, taps within a frame, Alt with Up, and the pause.
    const plan = [['ArrowRight', 700], ['ArrowUp', 0], ['AltLeft', 0], ['ArrowLeft', 300],
                  ['ArrowRight', 1200], ['ArrowUp', 0], ['AltLeft', 0]];
    for (const [key, hold] of plan) {
      await page.key('down', key);
      if (hold) await pause(hold);
      await page.key('up', key);
      await pause(150);
    }
    await page.key('down', 'KeyP');
    await page.key('up', 'KeyP');
    await pause(1200);
    await page.key('down', 'KeyP');
    await page.key('up', 'KeyP');
    await pause(800);
    await page.key('down', 'Escape');
    await page.key('up', 'Escape');
    await page.until('velotaPage.state === "ended"', 'the end after Escape');

    const text = await page.evaluate("Module.ccall('velota_web_replay', 'string', [], [])");
    check(text.startsWith('velota-replay 1\n'), `the replay begins ${JSON.stringify(text.slice(0, 40))}`);
    check(/\nend escape failure 0 frames [1-9]/.test(text), 'the end record: ' + text.slice(-80));
    const file = path.join(scratch, 'page.vrec');
    fs.writeFileSync(file, text);
    const sim = spawnSync(path.join(hostBuild, 'bin', 'velota-sim'),
                          ['--data', path.join(hostBuild, 'data'), '--replay', file],
                          {encoding: 'utf8'});
    check(sim.status === 0, `velota-sim --replay: ${sim.status} ${sim.stderr}\n${text}`);
    console.log('ok - a game played on the page replays on velota-sim');

    const verdict = (replay) => page.evaluate(
        `Module.ccall('velota_web_check_replay', 'number', ['string'], [${JSON.stringify(replay)}])`);
    check(await verdict(text) === 0, 'the page does not let its own replay stand');
    const boasted = text.replace(/ best (\d+) /, (m, n) => ` best 9${n} `);
    check(await verdict(boasted) === 1, 'a boasted best score stands');
    check(await verdict('hello') === 2, 'a text that is no replay is played');
    console.log("ok - the page's check lets its replay stand and no changed one");

    // A game recorded by velota-sim on the same data plays on the page to
    // the same end, every checkpoint agreeing; 8 runs it faster.
    const simFile = path.join(scratch, 'sim.vrec');
    const keys = path.join(scratch, 'keys.txt');
    fs.writeFileSync(keys, '1-20 right\n8 up\n14 alt\n');
    const recorded = spawnSync(path.join(hostBuild, 'bin', 'velota-sim'),
                               ['--data', path.join(hostBuild, 'data'), '--keys', keys,
                                '--frames', '40', '--record', simFile], {encoding: 'utf8'});
    check(recorded.status === 0, `velota-sim --record: ${recorded.stderr}`);
    const watched = await browser.open(url);
    await watched.until('velotaPage.state === "ready"', 'the cover');
    const set = await watched.evaluate(
        `Module.ccall('velota_web_set_replay', 'number', ['string'], [${
          JSON.stringify(fs.readFileSync(simFile, 'utf8'))}])`);
    check(set === 0, `velota_web_set_replay said ${set}`);
    await watched.tap(640, 480);
    await watched.until('velotaPage.state === "playing"', 'the replay to start');
    await watched.key('down', 'Digit8');
    await watched.key('up', 'Digit8');
    await watched.until('velotaPage.state === "ended"', 'the replay to end', 30);
    const how = await watched.evaluate('velotaPage.end.how');
    const played = await watched.evaluate("Module.ccall('velota_web_replay_verdict', 'number', [], [])");
    check(how === 'escape' && played === 0, `the replay ended ${how}, verdict ${played}`);
    console.log('ok - a game recorded by velota-sim plays on the page to the same end');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((problem) => {
  console.log(`not ok - ${problem.message}`);
  process.exitCode = 1;
});
