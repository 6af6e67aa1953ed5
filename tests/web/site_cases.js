// The page as a site: served compressed with validators, kept by its
// service worker for playing offline, installable, embedded in another
// origin's page as a portal does, and plain about what it cannot do.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {check, framesPass, pause, startedPage, waitFor} = require('./page_support');
const {watchContexts, evaluateIn} = require('./frame_contexts');

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, {headers}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

module.exports = [
  ['the server sends brotli or gzip as asked, with an ETag that answers 304', async (browser, url) => {
    const table = [['br, gzip', 'br'], ['gzip', 'gzip'], ['', undefined], ['gzip;q=0, br;q=0', undefined]];
    for (const [accepted, expected] of table) {
      const reply = await get(`${url}velota.wasm`, accepted ? {'Accept-Encoding': accepted} : {});
      check(reply.status === 200 && reply.headers['content-encoding'] === expected,
            `asked "${accepted}": ${reply.status} ${reply.headers['content-encoding']}`);
      check(reply.headers.etag && reply.headers['last-modified'], 'no validators');
      if (!expected) check(reply.body.length === fs.statSync(path.join(process.argv[2], 'velota.wasm')).size, 'a short body');
    }
    const first = await get(`${url}velota.data`, {'Accept-Encoding': 'gzip'});
    const again = await get(`${url}velota.data`, {'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag});
    check(again.status === 304 && again.body.length === 0, `second ask: ${again.status}, ${again.body.length} bytes`);
    check(first.body.length < 300000, `velota.data sent as ${first.body.length} bytes`);
  }],

  ['a bad start-time says so in one line and plays from the local time', async (browser, url) => {
    for (const bad of ['abc', '-5', '1e99', '999999']) {
      const page = await startedPage(browser, `${url}?start-time=${bad}`);
      await framesPass(page, 1);
      const said = await page.evaluate('({text: document.getElementById("note").textContent, notes: velotaPage.notes})');
      check(said.notes.length === 1 && said.text.includes(`"${bad}"`) && said.text.includes('local time') &&
            !said.text.includes('\n'), `for ${bad}: ${JSON.stringify(said)}`);
      await page.close();
    }
  }],

  ['opened from a file, the page says it needs a web server', async (browser) => {
    const page = await browser.open(`file://${path.resolve(process.argv[2], 'index.html')}`);
    await page.until('typeof velotaPage !== "undefined"', 'the page');
    const text = await page.evaluate('document.getElementById("cover-text").textContent');
    check(text === 'this page needs a web server: run ./play-web', `the cover says ${JSON.stringify(text)}`);
    await page.close();
  }],

  ['after one visit the page plays with its server stopped, and Chromium finds it installable',
    async (browser, url, servers) => {
      const own = await servers.start(process.argv[2]); // an origin of its own, no worker yet
      const page = await browser.open(`${own}?start-time=43200`);
      await page.until('navigator.serviceWorker.controller !== null', 'the service worker to take the page', 30);
      const errors = (await page.send('Page.getInstallabilityErrors')).installabilityErrors;
      check(errors.length === 0, `not installable: ${JSON.stringify(errors)}`);
      const manifest = await page.send('Page.getAppManifest');
      check(manifest.errors.length === 0, `manifest errors: ${JSON.stringify(manifest.errors)}`);
      await servers.stop(own);
      check(await get(own).then(() => false, () => true), 'the server still answers');
      await page.evaluate('window.before = true');
      await page.send('Page.reload');
      // The new page's cover (an evaluation may meet the old page going).
      await waitFor(() => page.evaluate('!window.before && typeof velotaPage !== "undefined" && ' +
                                        'velotaPage.state === "ready"').catch(() => false),
                    'the cover offline');
      await page.tap(640, 480);
      const news = await framesPass(page, 2);
      check(news.frame >= 2, 'no frames offline');
      await page.close();
    }],

  ['a new version of the site replaces the old one whole, on the cover', async (browser, url, servers) => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-update-'));
    try {
      for (const file of fs.readdirSync(process.argv[2])) {
        fs.copyFileSync(path.join(process.argv[2], file), path.join(folder, file));
      }
      const site = await servers.start(folder);
      const page = await browser.open(`${site}?start-time=43200`);
      await page.until('navigator.serviceWorker.controller !== null', 'the service worker', 30);
      const index = path.join(folder, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
        .replace('<title>', '<meta name="velota-version" content="2">\n<title>'));
      execFileSync(process.execPath, [path.join(__dirname, '../../hosts/web/stamp-service-worker.js'),
                                      path.join(__dirname, '../../hosts/web/service-worker.js'), folder]);
      await page.send('Page.reload');
      await page.until('document.querySelector("meta[name=velota-version]") !== null',
                       'the new version on the cover', 30);
      const kept = await page.evaluate('caches.keys()');
      check(kept.length === 1, `caches ${JSON.stringify(kept)}`);
      await page.until('velotaPage.state === "ready"', 'the new cover');
      await page.tap(640, 480);
      await framesPass(page, 1);
      await page.close();
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
    }
  }],

  ['inside another origin\'s frame, a click gives the game the keys and they never scroll the host',
    async (browser, url, servers) => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-portal-'));
      try {
        fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html>
<html><body style="margin:0">
<iframe id="game" src="${url}?start-time=43200" width="800" height="600" style="border:0"
        allow="autoplay; fullscreen; gamepad"></iframe>
<div style="height:4000px">the portal's page goes on below</div>
</body></html>`);
        const portal = await servers.start(folder);
        const worldOf = watchContexts(browser);
        const page = await browser.open(portal);
        const {frameTree} = await page.send('Page.getFrameTree');
        check(frameTree.childFrames && frameTree.childFrames.length === 1, 'no frame in the portal');
        const frameId = frameTree.childFrames[0].frame.id;
        const inFrame = async (expression) => {
          const world = await waitFor(() => worldOf(frameId), 'the game frame\'s page', 10000);
          return evaluateIn(page, world, expression);
        };
        await waitFor(() => inFrame('typeof velotaPage !== "undefined" && velotaPage.state === "ready"'),
                      'the cover in the frame', 10000);
        await page.tap(400, 300);
        await waitFor(() => inFrame('velotaPage.lastFrame !== null'), 'a frame in the frame', 10000);
        const before = await inFrame('velotaPage.lastFrame');
        await page.key('down', 'ArrowRight');
        await pause(1000); // ArrowRight held a second
        await page.key('up', 'ArrowRight');
        const released = await inFrame('velotaPage.lastFrame.frame');
        await page.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', code: 'PageDown', key: 'PageDown',
                                                   windowsVirtualKeyCode: 34, nativeVirtualKeyCode: 34});
        await page.send('Input.dispatchKeyEvent', {type: 'keyUp', code: 'PageDown', key: 'PageDown',
                                                   windowsVirtualKeyCode: 34, nativeVirtualKeyCode: 34});
        await waitFor(() => inFrame(`velotaPage.lastFrame.frame > ${released}`), 'a frame after the keys', 10000);
        const after = await inFrame('velotaPage.lastFrame');
        const scrolled = await page.evaluate('window.scrollY');
        check(after.playerX >= before.playerX + 40, `ArrowRight did not walk (${before.playerX}, ${after.playerX})`);
        check(scrolled === 0, `the portal's page scrolled by ${scrolled} px`);
        await page.close();
      } finally {
        fs.rmSync(folder, {recursive: true, force: true});
      }
    }],
];
