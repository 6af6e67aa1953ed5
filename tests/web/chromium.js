// Headless Chromium over the DevTools protocol on a pipe (file descriptors
// 3 and 4, one JSON message per NUL; no port, so no other browser on the
// machine meets it), with a fresh profile of its own that is removed when
// the browser is closed. Just enough of the protocol for the page's
// tests and figures: targets, evaluation, input events.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {startChild, stopChild} = require('./children');

class Session {
  constructor(browser, id) {
    this.browser = browser;
    this.id = id;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.id);
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const reply = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (reply.exceptionDetails) {
      const details = reply.exceptionDetails;
      throw new Error(`in the page: ${details.exception ? details.exception.description : details.text}`);
    }
    return reply.result.value;
  }

  // Waits until the expression is truthy in the page; its value.
  async until(expression, what, seconds = 20) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // A key as the keyboard sends it, by KeyboardEvent.code; {repeat: true}
  // for a held key's repeat.
  key(type, code, {repeat = false} = {}) {
    const known = {
      ArrowLeft: [37, 'ArrowLeft'], ArrowRight: [39, 'ArrowRight'], ArrowUp: [38, 'ArrowUp'],
      AltLeft: [18, 'Alt'], Space: [32, ' '], Escape: [27, 'Escape'], KeyP: [80, 'p'],
      ShiftLeft: [16, 'Shift'], Digit8: [56, '8'], Tab: [9, 'Tab'], KeyW: [87, 'w'], F5: [116, 'F5'],
    }[code];
    if (!known) throw new Error(`no key ${code}`);
    const [keyCode, key] = known;
    return this.send('Input.dispatchKeyEvent', {
      type: type === 'down' ? 'rawKeyDown' : 'keyUp', code, key,
      windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode,
      text: type === 'down' && key.length === 1 ? key : undefined, autoRepeat: repeat,
    });
  }

  async tap(x = 100, y = 100) {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
    }
  }

  close() {
    return this.browser.send('Target.closeTarget', {targetId: this.targetId});
  }
}

class Chromium {
  static async launch() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
      '--remote-debugging-pipe', '--window-size=1280,960',
      // A test's page is never in the background: its timers must not slow.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
    ];
    // Chromium refuses to run as root in its sandbox.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const child = startChild(process.env.VELOTA_CHROMIUM || 'chromium', args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    const browser = new Chromium(child, profile);
    await browser.send('Target.setDiscoverTargets', {discover: false});
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.log = '';
    child.stderr.on('data', (data) => {
      this.log = (this.log + data).slice(-20000);
    });
    // A message to a browser that has gone is answered by its exit.
    child.stdio[3].on('error', () => {});
    let buffered = '';
    child.stdio[4].on('data', (data) => {
      buffered += data;
      for (let end = buffered.indexOf('\0'); end >= 0; end = buffered.indexOf('\0')) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        const waiting = message.id && this.pending.get(message.id);
        if (waiting) {
          this.pending.delete(message.id);
          waiting(message);
        }
      }
    });
    child.on('exit', () => {
      for (const waiting of this.pending.values()) waiting({error: {message: 'chromium exited'}});
      this.pending.clear();
    });
  }

  send(method, params = {}, sessionId = undefined) {
    return new Promise((resolve, reject) => {
      if (this.child.exitCode !== null || this.child.signalCode !== null) {
        reject(new Error(`${method}: chromium exited`));
        return;
      }
      const id = this.nextId++;
      this.pending.set(id, (message) => {
        if (message.error) {
          reject(new Error(`${method}: ${message.error.message}`));
        } else {
          resolve(message.result);
        }
      });
      const message = {id, method, params};
      if (sessionId) message.sessionId = sessionId;
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // A new tab at `url`, once its load event has fired.
  async open(url) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const session = new Session(this, sessionId);
    session.targetId = targetId;
    await session.send('Page.enable');
    await session.send('Runtime.enable');
    await session.send('Page.navigate', {url});
    await session.until('document.readyState === "complete"', `${url} to load`);
    return session;
  }

  // Asks the browser to close, as its own menu would; one that does not
  // within a few seconds is ended.
  async close() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.send('Browser.close').catch(() => {});
      let timer;
      await Promise.race([this.child.exited,
                          new Promise((resolve) => { timer = setTimeout(resolve, 5000); })]);
      clearTimeout(timer);
    }
    await stopChild(this.child);
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

module.exports = {Chromium};
