// The children of the page's tests and figures (the browser, velota-sim,
// the data packager), each ended with a bounded wait: SIGTERM, then SIGKILL
// after a short grace. A child started beside the script runs in a process
// group of its own, so that what it starts goes with it, and is killed when
// node ends, however it ends.
'use strict';

const {spawn, spawnSync} = require('child_process');

const GRACE_MS = 3000;
const besideUs = new Set();

function signalGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch (gone) {
    // ended already, or never started
  }
}

process.on('exit', () => {
  for (const child of besideUs) signalGroup(child, 'SIGKILL');
});

// A program started beside the script (spawn's options); `child.exited`
// resolves once it has ended.
function startChild(command, args, options = {}) {
  const child = spawn(command, args, {...options, detached: true});
  besideUs.add(child);
  child.exited = new Promise((resolve) => {
    const ended = () => {
      besideUs.delete(child);
      resolve();
    };
    child.on('exit', ended);
    child.on('error', ended);
  });
  return child;
}

// Ends a child from startChild; resolves once it has gone.
async function stopChild(child, graceMs = GRACE_MS) {
  if (child.exitCode === null && child.signalCode === null) {
    signalGroup(child, 'SIGTERM');
    const timer = setTimeout(() => signalGroup(child, 'SIGKILL'), graceMs);
    await child.exited;
    clearTimeout(timer);
  }
  signalGroup(child, 'SIGKILL'); // what it started and left behind
}

// Runs a program to its end within `limitSeconds` (past that coreutils'
// timeout sends it SIGTERM, and SIGKILL after the grace), whatever its exit
// status: spawnSync's result.
function runBounded(command, args,
                    {limitSeconds = 120, stdio = ['ignore', 'pipe', 'inherit'], env = process.env} = {}) {
  const grace = String(GRACE_MS / 1000);
  const result = spawnSync('timeout', [`--kill-after=${grace}`, String(limitSeconds), command,
                                       ...args], {stdio, env});
  if (result.error) throw result.error;
  // timeout answers 124, or is killed itself with its child's process group.
  if (result.status === 124 || result.status === 137 || result.signal === 'SIGKILL') {
    throw new Error(`${command} did not finish within ${limitSeconds} s`);
  }
  return result;
}

// Runs a program to its end, as execFileSync does (its standard output
// returned, its errors shown), within the limit of runBounded.
function runChild(command, args, options = {}) {
  const result = runBounded(command, args, options);
  if (result.status !== 0) {
    throw new Error(`${command} failed (${result.signal || `exit ${result.status}`})`);
  }
  return result.stdout;
}

module.exports = {startChild, stopChild, runBounded, runChild};
