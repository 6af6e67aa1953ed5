// The processor time of a browser: all of its processes, by their type
// (Chromium's --type, Firefox's content process kind) and by thread, read
// from /proc. For bench/web's figures.
'use strict';

const fs = require('fs');

// Processor time (user + system, in seconds) of a process and all its
// descendants, in all and by Chromium's process type (renderer, gpu-process,
// utility for the sound, the browser itself).
function treeCpuSeconds(root) {
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const byType = {};
  const byThread = {}; // "type/thread name" -> seconds
  let all = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) {
        let type = 'browser';
        try {
          const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
          const found = /--type=([a-z-]+)/.exec(line);
          if (found) type = found[1];
          // Firefox's: "-contentproc ... tab" (or rdd, socket, utility, gpu).
          if (line.includes('-contentproc')) type = line.split(/[\0 ]+/).filter(Boolean).pop();
        } catch {
          // gone meanwhile
        }
        byType[type] = (byType[type] || 0) + time / 100; // USER_HZ
        all += time / 100;
        addThreads(pid, type, byThread);
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return {all, byType, byThread};
}

// Where a process's time goes, by the names of its threads.
function addThreads(pid, type, byThread) {
  let tasks;
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return;
  }
  for (const tid of tasks) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'latin1');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const key = `${type}/${name}`;
      byThread[key] = (byThread[key] || 0) + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch {
      // gone meanwhile
    }
  }
}

module.exports = {treeCpuSeconds};
