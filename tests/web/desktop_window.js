// The desktop program in a real window, for the page's tests that play a
// game across hosts: Xvfb on a display it finds free itself (-displayfd),
// openbox as its window manager, velota started there with a home of its
// own, and xdotool to find its window and press its keys. Every child is
// ended with a bounded wait (children.js).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {startChild, stopChild, runChild} = require('./children');

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once `child` has ended, or after `ms` (then false).
function endedWithin(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  let timer;
  return Promise.race([
    child.exited.then(() => true),
    new Promise((resolve) => { timer = setTimeout(() => resolve(false), ms); }),
  ]).finally(() => clearTimeout(timer));
}

class DesktopWindow {
  // Xvfb and openbox, ready for a window.
  static async start() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-x-'));
    const server = startChild('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24',
                                       '-nolisten', 'tcp', '-noreset'],
                              {cwd: dir, stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let errors = '';
    server.stderr.on('data', (chunk) => { errors += chunk; });
    // Xvfb writes the display number it took once it accepts clients.
    const number = await new Promise((resolve) => {
      let text = '';
      const timer = setTimeout(() => resolve(''), 30000);
      server.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) {
          clearTimeout(timer);
          resolve(text.trim());
        }
      });
      server.exited.then(() => resolve(text.trim()));
    });
    const window = new DesktopWindow(dir, server, number ? `:${number}` : '');
    if (!number) {
      await window.close();
      throw new Error(`Xvfb did not start: ${errors}`);
    }
    const ready = path.join(dir, 'wm-ready');
    window.manager = startChild('openbox', ['--startup', `touch ${ready}`],
                                {cwd: dir, env: window.env(), stdio: 'ignore'});
    for (let i = 0; i < 500 && !fs.existsSync(ready); i += 1) await pause(20);
    if (!fs.existsSync(ready)) {
      await window.close();
      throw new Error('openbox did not start');
    }
    return window;
  }

  constructor(dir, server, display) {
    this.dir = dir;
    this.server = server;
    this.display = display;
    this.manager = null;
    this.velota = null;
  }

  // The environment of the display's programs; velota's settings and kept
  // games go to a home of the test's own.
  env() {
    const home = path.join(this.dir, 'home');
    fs.mkdirSync(home, {recursive: true});
    return {...process.env, DISPLAY: this.display, HOME: home, XDG_CONFIG_HOME: home,
            XDG_STATE_HOME: path.join(home, 'state'), SDL_AUDIODRIVER: 'dummy'};
  }

  xdo(...args) {
    return runChild('xdotool', args, {limitSeconds: 30, stdio: ['ignore', 'pipe', 'ignore'],
                                      env: this.env()}).toString();
  }

  // Starts velota with these arguments and waits for its window, which it
  // activates; `velota.err` collects its standard error.
  async open(program, args) {
    const velota = startChild(program, args, {env: this.env(), cwd: this.dir,
                                              stdio: ['ignore', 'ignore', 'pipe']});
    velota.err = '';
    velota.stderr.on('data', (chunk) => { velota.err += chunk; });
    velota.on('error', (problem) => { velota.problem = problem.message; });
    this.velota = velota;
    const deadline = Date.now() + 20000;
    for (;;) {
      let found = '';
      try {
        found = this.xdo('search', '--all', '--onlyvisible', '--pid', String(velota.pid),
                         '--name', '^Velota( - replay)?$').trim();
      } catch (none) {
        // xdotool search fails while there is no such window
      }
      if (found) {
        this.window = found.split('\n')[0];
        break;
      }
      if (Date.now() > deadline || velota.exitCode !== null || velota.problem) {
        throw new Error(`velota's window did not come: ${velota.problem || velota.err}`);
      }
      await pause(50);
    }
    this.xdo('windowactivate', '--sync', this.window);
    return velota;
  }

  // The exit status once velota has ended within `ms`, else null.
  async ended(ms) {
    if (!(await endedWithin(this.velota, ms))) return null;
    return this.velota.exitCode !== null ? this.velota.exitCode : 128;
  }

  async close() {
    if (this.velota) await stopChild(this.velota);
    if (this.manager) await stopChild(this.manager);
    await stopChild(this.server);
    // A server that had to be killed leaves its lock and socket behind.
    const number = this.display.slice(1);
    const lock = `/tmp/.X${number}-lock`;
    try {
      if (number && Number(fs.readFileSync(lock, 'utf8').trim()) === this.server.pid) {
        fs.rmSync(`/tmp/.X11-unix/X${number}`, {force: true});
        fs.rmSync(lock, {force: true});
      }
    } catch (gone) {
      // no lock: the server removed its own
    }
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}

module.exports = {DesktopWindow};
