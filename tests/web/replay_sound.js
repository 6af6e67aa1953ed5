// The page's tones keep the game's time to the sample: a replay played on
// the page, its sound taken from the sound node's own output, equals
// velota-sim's WAV of the same replay at the same rate, sample for sample,
// once shifted by the one offset between the page's output frames and the
// game's clock. Shared by the Chromium and the Firefox tests; `page` has
// evaluate(expression) and start() (a key or a tap, as a player starts).
// Also a PulseAudio server of its own with a null sink, for a browser that
// opens no sound without one (Firefox).
'use strict';

const fs = require('fs');
const path = require('path');
const {startChild, stopChild, runChild} = require('./children');

function check(condition, problem) {
  if (!condition) throw new Error(problem);
}

// A short walk recorded by velota-sim: P held in frame 1 (the game's pause
// counts half a second before the first footstep, so the page's sound
// device is up), then walking right, one footstep a frame.
function recordWalk(hostBuild, scratch) {
  const keys = path.join(scratch, 'sound-walk.txt');
  const file = path.join(scratch, 'sound-walk.vrec');
  fs.writeFileSync(keys, '1 p\n2-24 right\n9 up\n');
  runChild(path.join(hostBuild, 'bin', 'velota-sim'),
           ['--data', path.join(hostBuild, 'data'), '--keys', keys, '--frames', '24',
            '--record', file], {stdio: ['ignore', 'ignore', 'inherit']});
  return file;
}

function simWav(hostBuild, scratch, replay, rate) {
  const wav = path.join(scratch, 'sound-walk.wav');
  runChild(path.join(hostBuild, 'bin', 'velota-sim'),
           ['--data', path.join(hostBuild, 'data'), '--replay', replay, '--wav', wav,
            '--wav-rate', String(rate)], {stdio: ['ignore', 'ignore', 'inherit']});
  const bytes = fs.readFileSync(wav);
  // 16-bit mono PCM after the 44-byte header velota-sim writes.
  const samples = new Int16Array(bytes.length / 2 - 22);
  for (let i = 0; i < samples.length; i += 1) samples[i] = bytes.readInt16LE(44 + 2 * i);
  return samples;
}

// Where the sim's tones start: a sound after a long silence.
function toneStarts(samples) {
  const starts = [];
  let quiet = Infinity;
  for (let i = 0; i < samples.length; i += 1) {
    if (samples[i] !== 0) {
      if (quiet > 2000) starts.push(i);
      quiet = 0;
    } else {
      quiet += 1;
    }
  }
  return starts;
}

// The page said its sound fell behind the output (an underrun, or the
// stream tied to the output again): on a machine too busy to feed the
// sound device in time the samples cannot be compared, so the game is
// played again, a few times at most.
class FellBehind extends Error {}

async function replaySoundAgrees(page, hostBuild, scratch, tries = 3) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await playedOnce(page, hostBuild, scratch);
    } catch (problem) {
      if (!(problem instanceof FellBehind) || !page.reload || attempt >= tries) throw problem;
      console.log(`# try ${attempt}: ${problem.message}; played again`);
      await page.reload();
    }
  }
}

async function playedOnce(page, hostBuild, scratch) {
  const replay = recordWalk(hostBuild, scratch);
  const text = fs.readFileSync(replay, 'utf8');
  const set = await page.evaluate(`(() => {
    velotaPage.sound.recording = true;
    return velotaReplays.choose(${JSON.stringify(text)});
  })()`);
  check(set === true, `the page did not take the replay (${set})`);
  await page.start();
  await page.until('velotaPage.state === "ended"', 'the replay to end', 60);
  const played = await page.evaluate(`(async () => {
    const taken = await velotaPage.soundRecord();
    if (!taken || !taken.record) return null;
    return {rate: taken.rate, underruns: velotaPage.sound.underruns, anchors: velotaPage.sound.anchors,
            verdict: Module.ccall('velota_web_replay_verdict', 'number', [], []),
            blocks: taken.record.map((b) => ({frame: b.frame,
                                              samples: Array.from(b.samples, (s) => Math.round(s * 32768))}))};
  })()`);
  check(played && played.blocks.length > 0, `the sound node recorded nothing (${await page.evaluate("JSON.stringify([velotaPage.sound.state, velotaPage.notes, velotaPage.sound.reports.length])")})`);
  check(played.verdict === 0, `the replay went otherwise on the page (verdict ${played.verdict})`);
  const sim = simWav(hostBuild, scratch, replay, played.rate);
  // The page's output from its first sounding block to its last.
  const from = played.blocks[0].frame;
  const last = played.blocks[played.blocks.length - 1];
  const page_ = new Int16Array(last.frame + last.samples.length - from);
  for (const block of played.blocks) page_.set(block.samples, block.frame - from);
  // From the page's second tone on: the first may have begun before the
  // sound device was up, and be heard only in part.
  const heard = toneStarts(page_);
  check(heard.length >= 3, `the page sounded ${heard.length} tones`);
  const compared = page_.subarray(heard[1]);
  let best = {differing: Infinity};
  for (const start of toneStarts(sim)) {
    const offset = start - heard[1]; // sim sample = page sample + offset
    if (offset < 0 || offset + page_.length > sim.length) continue;
    let differing = 0;
    for (let i = 0; i < compared.length; i += 1) {
      if (compared[i] !== sim[heard[1] + i + offset]) differing += 1;
    }
    if (differing < best.differing) best = {differing, offset};
    if (differing === 0) break;
  }
  if (process.env.VELOTA_SOUND_DUMP) {
    fs.writeFileSync(`${process.env.VELOTA_SOUND_DUMP}.page`, Buffer.from(page_.buffer));
    fs.writeFileSync(`${process.env.VELOTA_SOUND_DUMP}.sim`, Buffer.from(sim.buffer));
  }
  const behind = `${played.underruns} underruns, the sound tied to the output ${played.anchors} times`;
  if (played.underruns !== 0 || played.anchors !== 1) {
    throw new FellBehind(`${behind} (${best.differing} of ${compared.length} samples differ)`);
  }
  check(best.differing === 0,
        `the page's sound differs from velota-sim's in ${best.differing} of ${compared.length} samples ` +
        `(${behind})`);
  return {rate: played.rate, samples: compared.length, offset: best.offset, tones: heard.length - 1};
}

// A PulseAudio server with one null sink, in a runtime directory of its
// own (no client of another reaches it); `env` for the browser.
async function startSoundServer(scratch) {
  const dir = path.join(scratch, 'pulse');
  fs.mkdirSync(path.join(dir, 'run'), {recursive: true, mode: 0o700});
  fs.mkdirSync(path.join(dir, 'home'), {recursive: true});
  const socket = path.join(dir, 'run', 'native');
  const env = {...process.env, XDG_RUNTIME_DIR: path.join(dir, 'run'), HOME: path.join(dir, 'home'),
               PULSE_SERVER: `unix:${socket}`};
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const server = startChild('pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '-L', 'module-null-sink sink_name=tests rate=48000',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], {env, stdio: 'ignore'});
  const deadline = Date.now() + 20000;
  while (!fs.existsSync(socket)) {
    if (Date.now() > deadline || server.exitCode !== null) {
      await stopChild(server);
      throw new Error('the sound server did not start');
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {env, pid: server.pid, stop: () => stopChild(server)};
}

module.exports = {replaySoundAgrees, startSoundServer};
