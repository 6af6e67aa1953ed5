// Processor time of a process and all its descendants, read from /proc, and
// what was spent between two readings, by Chromium's process type
// (renderer, gpu-process, utility for the sound, the browser itself) or
// Firefox's content process kind, and by thread. A process's time counts what its reaped children spent (cutime,
// cstime), so a child that ends between two readings is not lost from the
// sum (its time before the first reading is taken off its parent's), and
// the time spent is never less than nothing.
'use strict';

const fs = require('fs');

const USER_HZ = 100;

// The fields of /proc/PID[/task/TID]/stat after the name; null when gone.
function statFields(file) {
  try {
    const stat = fs.readFileSync(file, 'latin1');
    return {name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
            fields: stat.slice(stat.lastIndexOf(')') + 2).split(' ')};
  } catch {
    return null;
  }
}

// Each process under `root` (itself included): its type, its parent and its
// seconds, reaped children's included; and each of their threads' own seconds.
function treeCpuSeconds(root) {
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = statFields(`/proc/${entry}/stat`);
    if (!stat) continue;
    const [, parent, , , , , , , , , , utime, stime, cutime, cstime] = stat.fields.map(Number);
    parents.set(Number(entry), parent);
    times.set(Number(entry), (utime + stime + cutime + cstime) / USER_HZ);
  }
  const processes = new Map(); // pid -> {type, seconds}
  const threads = new Map(); // "pid/tid" -> {key: "type/thread name", seconds}
  for (const [pid, seconds] of times) {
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
        processes.set(pid, {type, seconds, parent: parents.get(pid)});
        addThreads(pid, type, threads);
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return {processes, threads};
}

function addThreads(pid, type, threads) {
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return;
  }
  for (const tid of tasks) {
    const stat = statFields(`/proc/${pid}/task/${tid}/stat`);
    if (!stat) continue;
    const seconds = (Number(stat.fields[11]) + Number(stat.fields[12])) / USER_HZ;
    threads.set(`${pid}/${tid}`, {key: `${type}/${stat.name}`, seconds});
  }
}

// What was spent between two readings: a process's time since the first
// (all of it for one that is new, or whose number was taken again), less,
// for the nearest ancestor still there, what a descendant gone meanwhile
// had spent before the first reading (that ancestor's reaped children's
// time holds it now).
function spentBetween(before, after) {
  const spent = new Map();
  for (const [pid, {seconds}] of after.processes) {
    const earlier = before.processes.get(pid);
    spent.set(pid, earlier && earlier.seconds <= seconds ? seconds - earlier.seconds : seconds);
  }
  for (const [pid, {seconds}] of before.processes) {
    if (after.processes.has(pid)) continue;
    // The nearest ancestor still there reaped it, or reaped who did.
    let parent = before.processes.get(pid).parent;
    while (!spent.has(parent) && before.processes.has(parent)) {
      parent = before.processes.get(parent).parent;
    }
    if (spent.has(parent)) spent.set(parent, spent.get(parent) - seconds);
  }
  let all = 0;
  const byType = {};
  for (const [pid, seconds] of spent) {
    const {type} = after.processes.get(pid);
    all += Math.max(0, seconds);
    byType[type] = (byType[type] || 0) + Math.max(0, seconds);
  }
  const byThread = {};
  for (const [id, {key, seconds}] of after.threads) {
    const earlier = before.threads.get(id);
    const since = earlier && earlier.seconds <= seconds ? seconds - earlier.seconds : seconds;
    byThread[key] = (byThread[key] || 0) + since;
  }
  return {all, byType, byThread};
}

module.exports = {treeCpuSeconds, spentBetween};
