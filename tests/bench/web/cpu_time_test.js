// The page's figures count processor time across processes that come and
// go: a child that ends between two readings, reaped by its parent, is
// counted for the time it spent between them, never less than nothing and
// never its whole life again.
//
//   node tests/bench/web/cpu_time_test.js
'use strict';

const {spawn} = require('child_process');
const {treeCpuSeconds, spentBetween} = require('../../../bench/web/cpu_time');

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  // A shell whose grandchild keeps a processor busy for a second, then ends
  // and is reaped (through timeout) before the second reading.
  const shell = spawn('sh', ['-c', 'timeout 1 sh -c "while :; do :; done"; sleep 3'],
                      {stdio: 'ignore', detached: true});
  try {
    await pause(600);
    const before = treeCpuSeconds(shell.pid);
    const from = Date.now();
    await pause(700);
    const after = treeCpuSeconds(shell.pid);
    const wall = (Date.now() - from) / 1000;
    const spent = spentBetween(before, after);
    const gone = [...before.processes.keys()].filter((pid) => !after.processes.has(pid)).length;
    // One busy process: at most the wall time between the readings.
    const ok = gone > 0 && spent.all >= 0 && spent.all <= wall + 0.05 &&
               Object.values(spent.byType).every((seconds) => seconds >= 0);
    console.log(`${ok ? 'ok' : 'not ok'} - ${spent.all.toFixed(2)} s spent over ${wall.toFixed(2)} s, ` +
                `${gone} processes gone between the readings`);
    process.exitCode = ok ? 0 : 1;
  } finally {
    try {
      process.kill(-shell.pid, 'SIGKILL');
    } catch {
      // ended already
    }
  }
}

main().catch((problem) => {
  console.error(problem);
  process.exitCode = 1;
});
