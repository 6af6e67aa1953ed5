// The page's program records every game: a game played in headless
// Chromium, with holds, taps and the pause, gives its replay to the page,
// and velota-sim replays it with every checkpoint and the end agreeing; the
// page's own check says the same, and refuses a replay that was changed.
// The page's own replays: a #replay= link and a dropped file play a
// velota-sim recording to the end velota-sim finds; the table of the best
// games keeps its ten across a reload and lets in no replay that does not
// reach its score. One replay, three hosts: a game played in the desktop's
// window (Xvfb, xdotool) plays on the page, and the page's game in the
// window, every checkpoint agreeing.
//
//   node tests/web/replay_test.js SITE_DIR HOST_BUILD_DIR
'use strict';

const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Chromium} = require('./chromium');
const {DesktopWindow} = require('./desktop_window');
const {untilAcrossLoad} = require('./page_support');
const {replaySoundAgrees} = require('./replay_sound');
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

// A velota-sim recording of `frames` frames of a short walk.
function record(scratch, frames) {
  const file = path.join(scratch, `walk-${frames}.vrec`);
  const keys = path.join(scratch, 'walk.txt');
  fs.writeFileSync(keys, '1-200 right\n8 up\n14 alt\n30 alt\n');
  const run = spawnSync(path.join(hostBuild, 'bin', 'velota-sim'),
                        ['--data', path.join(hostBuild, 'data'), '--keys', keys, '--frames',
                         String(frames), '--record', file], {encoding: 'utf8'});
  check(run.status === 0, `velota-sim --record: ${run.stderr}`);
  return fs.readFileSync(file, 'utf8');
}

const endLine = (text) => text.trimEnd().split('\n').pop();

// Plays the replay the page has chosen, at 8x, to its end: its verdict.
async function watch(page, what) {
  await page.until('velotaPage.state === "ready" && velotaReplays.watching !== null', what);
  await page.tap(20, 20);
  await page.until('velotaPage.state === "playing"', `${what} to start`);
  await page.key('down', 'Digit8');
  await page.key('up', 'Digit8');
  await page.until('velotaPage.state === "ended" && velotaReplays.verdict !== null',
                   `${what} to end`, 30);
  return page.evaluate('velotaReplays.verdict');
}

// Waits for the page, marked beforehand, to have loaded again to its
// cover; an evaluation may meet the old page going.
async function loadedAgain(page) {
  const deadline = Date.now() + 20000;
  for (;;) {
    try {
      return await page.until('!window.before && typeof velotaPage !== "undefined" && ' +
                              'velotaPage.state === "ready"', 'the cover again');
    } catch (problem) {
      if (Date.now() > deadline) throw problem;
      await pause(100);
    }
  }
}

async function reload(page) {
  await page.evaluate('window.before = true; setTimeout(() => location.reload(), 0)');
  await loadedAgain(page);
}

async function pageReplays(browser, scratch) {
  let server;
  const url = await new Promise((resolve) => { server = serve(siteDir, 0, resolve); });
  try {
    // A link made here as the format says, played to its end; the
    // end record velota-sim's --replay agrees with.
    const text = record(scratch, 80);
    const file = path.join(scratch, 'linked.vrec');
    fs.writeFileSync(file, text);
    const sim = spawnSync(path.join(hostBuild, 'bin', 'velota-sim'),
                          ['--data', path.join(hostBuild, 'data'), '--replay', file],
                          {encoding: 'utf8'});
    check(sim.status === 0, `velota-sim --replay: ${sim.status} ${sim.stderr}`);
    const packed = zlib.deflateRawSync(Buffer.from(text)).toString('base64url');
    // The cover says what a link holds: a replay to watch, or none (a
    // normal game then plays).
    const cover = async (hash) => {
      const tab = await browser.open(`${url}#replay=${hash}`);
      await tab.until('velotaPage.state === "ready"', `the cover of #replay=${hash}`);
      const seen = await tab.evaluate(`({invites: document.getElementById('cover-text').textContent,
        note: [...document.querySelectorAll('#cover .replay-note')].filter((e) => !e.hidden)
          .map((e) => e.textContent).join(' ')})`);
      await tab.close();
      return seen;
    };
    const good = await cover(packed);
    check(good.invites === 'Press a key or tap to watch the replay', `a replay's link invites: ${good.invites}`);
    for (const bad of ['', 'abc!def', 'ab%20cd', `${packed}&x=1`]) {
      const seen = await cover(bad);
      check(seen.invites === 'Press a key or tap to play' && /holds no replay/.test(seen.note),
            `#replay=${bad.slice(0, 20)}: ${JSON.stringify(seen)}`);
    }
    const linked = await browser.open(`${url}#replay=${packed}`);
    const verdict = await watch(linked, 'the linked replay');
    const how = await linked.evaluate('velotaPage.end.how');
    check(verdict === 0 && how === endLine(text).split(' ')[1],
          `the linked replay ended ${how}, verdict ${verdict}; recorded: ${endLine(text)}`);
    check(await linked.evaluate('location.hash') === '', 'the link is played again by "Play again"');
    // Its own link for the same game is the same replay, as is its file.
    const shared = await linked.evaluate('velotaReplays.share()');
    const link = await linked.evaluate('velotaReplays.sharedLink');
    const back = zlib.inflateRawSync(Buffer.from(link.split('#replay=')[1], 'base64url')).toString();
    check(['copied', 'shown'].includes(shared) && back === text, `the page shared ${shared}: ${link}`);
    // A game too long for a link is offered as its file.
    const long = await linked.evaluate(`(() => {
      let noise = '';
      for (let i = 0; i < 12000; i += 1) noise += String.fromCharCode(33 + Math.floor(Math.random() * 90));
      velotaReplays.lastGame = noise;
      return velotaReplays.share();
    })()`);
    check(long === 'file', `a replay too long for a link was ${long}`);
    console.log(`ok - a #replay= link invites to watch and plays to velota-sim's end, one that holds none says so, ` +
                `Share gives it back or a file (${packed.length} characters ` +
                `for ${endLine(text).split(' ')[5]} frames)`);

    // A file dropped on the cover plays.
    const dropped = await browser.open(url);
    await dropped.until('velotaPage.state === "ready"', 'the cover');
    await dropped.evaluate(`(() => {
      const files = new DataTransfer();
      files.items.add(new File([${JSON.stringify(text)}], 'dropped.vrec'));
      window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, cancelable: true}));
    })()`);
    check(await watch(dropped, 'the dropped replay') === 0, 'the dropped replay went otherwise');
    // One opened through the file chooser on the end screen plays after
    // the page has loaded again.
    const {root} = await dropped.send('DOM.getDocument');
    const {nodeId} = await dropped.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#replay-file'});
    await dropped.evaluate('window.before = true');
    await dropped.send('DOM.setFileInputFiles', {nodeId, files: [file]});
    await loadedAgain(dropped);
    check(await watch(dropped, 'the opened replay') === 0, 'the opened replay went otherwise');
    console.log('ok - a replay dropped on the page or opened plays');

    // Twelve games through the page's own keeping (the way a game's end
    // goes), ties kept in the order they came, and one that boasts.
    const games = [4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48].map((frames) => record(scratch, frames));
    const boasted = games[11].replace(/ best (\d+) /, (m, n) => ` best 9${n} `);
    const kept = [];
    for (const game of [...games, boasted]) {
      kept.push(await dropped.evaluate(`velotaReplays.keep(${JSON.stringify(game)})`));
    }
    check(kept[12] === 'refused', `a boasting replay was ${kept[12]}`);
    const score = (game) => Number(endLine(game).split(' ')[13]);
    const expected = games.map((game, order) => ({game, order}))
        .sort((a, b) => score(b.game) - score(a.game) || a.order - b.order)
        .slice(0, 10).map(({game}) => endLine(game));
    await reload(dropped);
    const table = await dropped.evaluate(
        '(async () => (await velotaReplays.best()).map((game) => game.replay))()');
    const rows = await dropped.evaluate('document.querySelectorAll("#cover .best tbody tr").length');
    check(JSON.stringify(table.map(endLine)) === JSON.stringify(expected) && rows === 10,
          `after a reload the table holds ${rows} rows:\n${table.map(endLine).join('\n')}`);
    // A game played to its end enters the table by its best score.
    await dropped.tap(20, 20);
    await dropped.until('velotaPage.state === "playing"', 'a game to start');
    await dropped.key('down', 'Escape');
    await dropped.key('up', 'Escape');
    await dropped.until('velotaPage.state === "ended" && velotaReplays.saved', 'the end');
    const entered = await dropped.evaluate('velotaReplays.saved');
    const last = await dropped.evaluate('(async () => (await velotaReplays.last()).length)()');
    check(['best', 'kept'].includes(entered) && last === 10, `the game was ${entered}, ${last} last`);
    console.log('ok - the table keeps its ten best across a reload, and every game is kept');
  } finally {
    server.close();
  }
}

// How long the random part of the page's game lasts: two minutes, as a
// player's game would, unless VELOTA_PAGE_PLAY_SECONDS says otherwise.
function playSeconds() {
  const asked = Number(process.env.VELOTA_PAGE_PLAY_SECONDS);
  return Number.isFinite(asked) && asked >= 0 ? asked : 120;
}

// Numbers below n from a fixed seed, so that a failing game can be played
// again.
function seeded(seed) {
  return (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
}

// Presses, holds and taps shorter than a frame, a pause now and then, and
// Space, which goes on after a lost game's story and does nothing in play;
// from a fixed seed, so a failing game can be played again.
async function playAtRandom(page, seconds) {
  const next = seeded(20261226);
  const keys = ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowUp', 'AltLeft', 'Space'];
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if (next(40) === 0) {
      await page.key('down', 'KeyP');
      await page.key('up', 'KeyP');
      await pause(900 + next(600));  // the pause counts half a second before it reads P
      await page.key('down', 'KeyP');
      await page.key('up', 'KeyP');
    } else {
      const key = keys[next(keys.length)];
      await page.key('down', key);
      const hold = next(3) === 0 ? 0 : next(1500);  // 0: a tap within one event-loop turn
      if (hold) await pause(hold);
      await page.key('up', key);
    }
    await pause(next(400));
  }
  // A lost game's story waits for Space alone; Escape then ends the play.
  await page.key('down', 'Space');
  await page.key('up', 'Space');
  await pause(500); // a person's pace: the page tells nothing of the story's end
}

// Plays in the desktop's window by xdotool for about `seconds`: holds,
// taps within a frame, Alt with Up and the pause, and in the middle only
// what saves nobody (Left, Space, the pause), so that the game is lost and
// the story meets the keys before a Space starts the next game.
async function playInTheWindow(desktop, seconds) {
  const next = seeded(20261227);
  const key = (name) => desktop.xdo('key', '--delay', '0', name);
  const hold = async (name, ms) => {
    desktop.xdo('keydown', name);
    await pause(ms);
    desktop.xdo('keyup', name);
  };
  const start = Date.now();
  const at = (share) => start + seconds * 1000 * share;
  while (Date.now() < at(1)) {
    const standing = Date.now() >= at(0.2) && Date.now() < at(0.8);
    const choice = next(6);
    if (choice === 5 && next(3) === 0) {
      key('p');
      await pause(900 + next(700)); // P again after the pause's half second
      key('p');
    } else if (standing) {
      if (choice < 2) await hold('Left', 50 + next(1500));
      else if (choice < 4) key(choice === 2 ? 'Left' : 'space');
    } else if (choice < 2) {
      await hold(next(2) ? 'Right' : 'Left', 50 + next(700));
    } else if (choice < 4) {
      key(['Up', 'Alt_L', 'Left', 'Right', 'space'][next(5)]);
    } else {
      desktop.xdo('keydown', 'Alt_L', 'key', '--delay', '0', 'Up', 'keyup', 'Alt_L');
    }
    await pause(next(300));
  }
}

// Ends the window's game by Escape wherever the play left it: the pause
// and a lost game's story read no Escape, so each try after the first
// ends a pause with P (nothing at the story) and each a story with Space
// (nothing in play). Which try did it, or 0 when the window was closed.
async function endByEscape(desktop) {
  // The game's own times (the pause's half second, the story's keys) set
  // these gaps: the window tells nothing of where the game stands, and a
  // try that came too early is followed by another.
  await pause(1000);
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    if (attempt > 1) {
      desktop.xdo('key', 'p');
      await pause(1500);
    }
    desktop.xdo('key', 'space');
    await pause(500);
    desktop.xdo('key', 'Escape');
    const code = await desktop.ended(8000);
    if (code !== null) {
      check(code === 0, `velota ended with ${code}: ${desktop.velota.err}`);
      return attempt;
    }
  }
  desktop.xdo('windowclose', desktop.window);
  check(await desktop.ended(10000) !== null, 'velota still runs with its window closed');
  return 0;
}

// What velota-sim finds in a replay: its frames, and the games lost in it.
function simCourse(file, scratch) {
  const states = path.join(scratch, 'course.jsonl');
  const sim = spawnSync(path.join(hostBuild, 'bin', 'velota-sim'),
                        ['--data', path.join(hostBuild, 'data'), '--replay', file,
                         '--state', states], {encoding: 'utf8'});
  check(sim.status === 0, `velota-sim --replay ${file}: ${sim.status} ${sim.stderr}`);
  const frames = fs.readFileSync(states, 'utf8').trim().split('\n').map((line) => JSON.parse(line))
      .filter((state) => state.lives !== undefined);
  const lost = frames.filter((state, i) => i > 0 && state.lives > frames[i - 1].lives).length;
  return {frames: frames.length, lost};
}

// One replay, three hosts: a game played in the desktop's window plays on
// the page, and the page's own game plays in the window (velota --replay,
// at 8x), every checkpoint and the end agreeing.
async function acrossHosts(browser, url, scratch, pageGame) {
  // velota runs in a folder of its own: the paths it is given are whole.
  const velota = path.resolve(hostBuild, 'bin', 'velota');
  const data = path.resolve(hostBuild, 'data');
  const desktop = await DesktopWindow.start();
  try {
    const recorded = path.join(scratch, 'window.vrec');
    await desktop.open(velota, ['--data', data, '--record', recorded]);
    await playInTheWindow(desktop, windowPlaySeconds());
    const tries = await endByEscape(desktop);
    check(tries > 0, `Escape did not end the window's game: ${desktop.velota.err}`);
    const text = fs.readFileSync(recorded, 'utf8');
    check(/\nend escape failure 0 frames [1-9]/.test(text), `the window's end: ${endLine(text)}`);
    const course = simCourse(recorded, scratch);
    const packed = zlib.deflateRawSync(Buffer.from(text)).toString('base64url');
    const linked = await browser.open(`${url}#replay=${packed}`);
    const verdict = await watch(linked, "the window's game on the page");
    const how = await linked.evaluate('velotaPage.end.how');
    check(verdict === 0 && how === 'escape',
          `the window's game ended ${how} on the page, verdict ${verdict}; recorded: ${endLine(text)}`);
    console.log(`ok - a game played in the desktop's window plays on the page to the same end ` +
                `(${course.frames} frames, ${course.lost} lost, ${text.length} bytes, ` +
                `Escape at try ${tries})`);

    const file = path.join(scratch, 'page-game.vrec');
    fs.writeFileSync(file, pageGame);
    await desktop.open(velota, ['--data', data, '--replay', file]);
    desktop.xdo('key', '8');
    const code = await desktop.ended(150000);
    check(code === 0 && !desktop.velota.err.includes('velota:'),
          `velota --replay of the page's game: ${code === null ? 'still playing' : code} ` +
          `${desktop.velota.err}`);
    console.log(`ok - the page's game plays in the desktop's window to the same end ` +
                `(${endLine(pageGame).split(' ')[5]} frames, ${pageGame.length} bytes)`);

    // The window's game with one checkpoint changed: the window names it.
    const lines = text.split('\n');
    const at = lines.findIndex((line) => line.startsWith('c '));
    const changed = lines[at].slice(0, 2) + (lines[at][2] === 'A' ? 'B' : 'A') + lines[at].slice(3);
    const changedFile = path.join(scratch, 'changed.vrec');
    fs.writeFileSync(changedFile, [...lines.slice(0, at), changed, ...lines.slice(at + 1)].join('\n'));
    await desktop.open(velota, ['--data', data, '--replay', changedFile]);
    desktop.xdo('key', '8');
    const refused = await desktop.ended(60000);
    check(refused === 4 && /differs from the recording at frame 1\b/.test(desktop.velota.err),
          `a changed replay in the window: ${refused} ${desktop.velota.err}`);
    console.log('ok - the window names the frame of a changed checkpoint');
  } finally {
    await desktop.close();
  }
}

// How long the game in the desktop's window lasts: a minute, long enough
// to lose one, unless VELOTA_WINDOW_PLAY_SECONDS says otherwise.
function windowPlaySeconds() {
  const asked = Number(process.env.VELOTA_WINDOW_PLAY_SECONDS);
  return Number.isFinite(asked) && asked >= 0 ? asked : 60;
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
      await pause(150); // a person's pace between keys
    }
    await page.key('down', 'KeyP');
    await page.key('up', 'KeyP');
    await pause(1200); // the pause, past its own half second
    await page.key('down', 'KeyP');
    await page.key('up', 'KeyP');
    await pause(800); // a person's pace
    await playAtRandom(page, playSeconds());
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

    const verdict = (replay) => page.evaluate(`velotaReplays.check(${JSON.stringify(replay)})`);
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
        `velotaReplays.choose(${JSON.stringify(fs.readFileSync(simFile, 'utf8'))})`);
    check(set === true, `the page did not take velota-sim's replay (${set})`);
    await watched.tap(20, 20); // beside the table of the best games
    await watched.until('velotaPage.state === "playing"', 'the replay to start');
    await watched.key('down', 'Digit8');
    await watched.key('up', 'Digit8');
    await watched.until('velotaPage.state === "ended"', 'the replay to end', 30);
    const how = await watched.evaluate('velotaPage.end.how');
    const played = await watched.evaluate("Module.ccall('velota_web_replay_verdict', 'number', [], [])");
    check(how === 'escape' && played === 0, `the replay ended ${how}, verdict ${played}`);
    console.log('ok - a game recorded by velota-sim plays on the page to the same end');

    // The same replay's tones, from the sound node's output, against
    // velota-sim's WAV at the page's rate.
    const heard = await browser.open(url);
    await heard.until('velotaPage.state === "ready"', 'the cover');
    heard.start = () => heard.tap(20, 20);
    heard.reload = async () => {
      await heard.evaluate('location.reload()').catch(() => {});
      await untilAcrossLoad(heard, 'typeof velotaPage !== "undefined" && velotaPage.state === "ready"',
                            'the cover again');
    };
    const sound = await replaySoundAgrees(heard, hostBuild, scratch);
    console.log(`ok - a replay's tones on the page equal velota-sim's WAV sample for sample ` +
                `(${sound.tones} tones, ${sound.samples} samples at ${sound.rate} Hz, offset ${sound.offset})`);
    await acrossHosts(browser, url, scratch, text);
    await pageReplays(browser, scratch);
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
