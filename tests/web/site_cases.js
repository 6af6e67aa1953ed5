// The page as a site: served compressed with validators, kept by its
// service worker for playing offline, installable, embedded in another
// origin's page as a portal does, and plain about what it cannot do.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {check, framesPass, pause, startedPage, untilAcrossLoad, waitFor} =
    require('./page_support');
const {watchContexts, evaluateIn} = require('./frame_contexts');
const {runBounded} = require('./children');

const serveScript = path.join(__dirname, '../../hosts/web/serve.js');

// Reloads the page, and waits for the new page's cover (marked apart from
// the old one, which an evaluation may still meet as it goes).
async function reloadedToCover(page, what) {
  await page.evaluate('window.before = true');
  await page.send('Page.reload');
  await untilAcrossLoad(page, '!window.before && typeof velotaPage !== "undefined" && ' +
                        'velotaPage.state === "ready"', what);
}

// A request as it stands: `target` is sent unchanged, however odd.
function get(url, headers = {}, {method = 'GET', target} = {}) {
  return new Promise((resolve, reject) => {
    const address = new URL(url);
    const options = {host: address.hostname, port: address.port, method, headers,
                     path: target === undefined ? address.pathname + address.search : target};
    http.request(options, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject).end();
  });
}

// A portal of another origin with the page in its frame, `below` under
// it: the tab, a way to evaluate in the frame, and `done` to end it all.
async function portalAround(browser, url, servers, below) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-portal-'));
  fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html>
<html><body style="margin:0">
<iframe id="game" src="${url}?start-time=43200" width="800" height="600" style="border:0"
        allow="autoplay; fullscreen; gamepad"></iframe>
${below}<div style="height:4000px">the portal's page goes on below</div>
</body></html>`);
  const worldOf = watchContexts(browser);
  const page = await browser.open(await servers.start(folder));
  const {frameTree} = await page.send('Page.getFrameTree');
  const frameId = frameTree.childFrames[0].frame.id;
  const inFrame = async (expression) => {
    const world = await waitFor(() => worldOf(frameId), 'the game frame\'s page', 10000);
    return evaluateIn(page, world, expression);
  };
  const done = async () => {
    await page.close();
    fs.rmSync(folder, {recursive: true, force: true});
  };
  return {page, inFrame, done};
}

// A site folder of one page, with links in it that lead inside and out.
function siteWithLinks() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velota-links-'));
  const site = path.join(scratch, 'site');
  const outside = path.join(scratch, 'outside');
  fs.mkdirSync(site);
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>site</title>\n');
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret\n');
  fs.symlinkSync('index.html', path.join(site, 'inside.html'));
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(site, 'passwd.html'));
  fs.symlinkSync(outside, path.join(site, 'out'));
  return {scratch, site};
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
      await reloadedToCover(page, 'the cover offline');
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

  ['inside another origin\'s frame, a click outside holds the game and a click back gives it the keys',
    async (browser, url, servers) => {
      const {page, inFrame, done} = await portalAround(browser, url, servers,
                                                        '<p style="margin:0;height:300px">the portal\'s own words</p>');
      try {
        const until = (expression, what) => waitFor(() => inFrame(expression), what, 10000);
        await until('typeof velotaPage !== "undefined" && velotaPage.state === "ready"', 'the cover');
        await page.tap(400, 300);
        await until('velotaPage.lastFrame !== null', 'frame 1');
        await page.tap(400, 700); // the portal's words: the frame loses the focus
        await until('velotaPage.held', 'the game held');
        await page.tap(400, 300);
        await until('!velotaPage.held', 'the game going on');
        const before = await inFrame('velotaPage.lastFrame');
        await page.key('down', 'ArrowRight');
        await pause(1000); // ArrowRight held a second
        await page.key('up', 'ArrowRight');
        const after = await inFrame('velotaPage.lastFrame');
        const scrolled = await page.evaluate('window.scrollY');
        check(after.playerX >= before.playerX + 40,
              `ArrowRight after the click back did not walk (${before.playerX}, ${after.playerX})`);
        check(scrolled === 0, `the portal's page scrolled by ${scrolled} px`);
      } finally {
        await done();
      }
    }],

  ['no request ends the server, and it serves nothing from outside its folder', async (browser, url, servers) => {
    const {scratch, site} = siteWithLinks();
    try {
      const served = await servers.start(site);
      const table = [
        ['/%00', 400], ['/index.html%00.js', 400], ['/%', 400], ['/%E0%A4%A', 400],
        ['/passwd.html', 404], ['/out/secret.txt', 404], ['/..%2foutside%2fsecret.txt', 404],
        ['/../outside/secret.txt', 404], ['//..//outside/secret.txt', 404], ['/out/', 404],
        ['http://elsewhere.example/%00', 400], ['*', 404],
        ['/inside.html', 200], ['/', 200],
      ];
      for (const [target, expected] of table) {
        const reply = await get(served, {}, {target});
        check(reply.status === expected && !reply.body.includes('secret'),
              `${target}: ${reply.status} ${JSON.stringify(String(reply.body).slice(0, 40))}`);
      }
      const posted = await get(served, {}, {method: 'POST'});
      check(posted.status === 405 && posted.headers.allow === 'GET, HEAD', `POST: ${posted.status}`);
      const still = await get(served);
      check(still.status === 200 && String(still.body).includes('site'), `afterwards: ${still.status}`);
    } finally {
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  }],

  ['conditional requests answer 304 as RFC 9110 compares validators', async (browser, url) => {
    const first = await get(url);
    const {etag, 'last-modified': modified} = first.headers;
    const table = [
      [{'If-None-Match': etag}, 304],
      [{'If-None-Match': `"other", ${etag}`}, 304],
      [{'If-None-Match': `W/${etag}`}, 304],
      [{'If-None-Match': '*'}, 304],
      [{'If-None-Match': '"other", W/"more"'}, 200],
      [{'If-None-Match': '"other"', 'If-Modified-Since': modified}, 200], // the tags decide
      [{'If-Modified-Since': modified}, 304],
      [{'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT'}, 200],
      [{'If-Modified-Since': 'not a date'}, 200],
    ];
    for (const [headers, expected] of table) {
      const reply = await get(url, headers);
      check(reply.status === expected && (expected === 200) === (reply.body.length > 0) &&
            reply.headers.etag === etag, `${JSON.stringify(headers)}: ${reply.status}`);
    }
  }],

  ['a port the server cannot have is one plain line naming --port', async () => {
    const {scratch, site} = siteWithLinks();
    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
    try {
      for (const port of ['abc', '99999', '-1', String(taken.address().port)]) {
        const result = runBounded(process.execPath, [serveScript, site, port],
                                  {limitSeconds: 20, stdio: ['ignore', 'pipe', 'pipe']});
        const said = String(result.stderr);
        check(result.status !== 0 && said.trim().split('\n').length === 1 && said.includes('--port') &&
              !said.includes(' at '), `port ${port}: exit ${result.status}, said ${JSON.stringify(said)}`);
      }
    } finally {
      taken.close();
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  }],

  ['a replay too large, or a link that unpacks to no replay, is one line and the page plays on',
    async (browser, url) => {
      const link = (text) => `#replay=${zlib.deflateRawSync(Buffer.from(text)).toString('base64url')}`;
      // Within the reader's limit, but far past the stack the machine has.
      const long = `velota-replay 1\nprogram ${'a'.repeat(1400000)}\n`;
      const longInPage = '`velota-replay 1\\nprogram ${"a".repeat(1400000)}\\n`';
      // What is given: a link's hash, or a file's text as the page makes it.
      const table = [
        ['a link of a long text', link(long), null, 'not a replay'],
        ['a link that unpacks to 16 MiB', link('a'.repeat(16 << 20)), null, 'holds no replay'],
        ['a link of no deflated text', '#replay=AAAA', null, 'holds no replay'],
        ['a file of a long text', '', longInPage, 'not a replay'],
        ['a file of 9 MiB', '', '"a".repeat(9 << 20)', 'too large'],
      ];
      for (const [what, hash, file, said] of table) {
        const page = await browser.open(`${url}?start-time=43200${hash}`);
        await page.until('typeof velotaPage !== "undefined" && velotaPage.state === "ready"',
                         `${what}: the cover`);
        if (file !== null) {
          await page.evaluate(`(() => {
            const files = new DataTransfer();
            files.items.add(new File([${file}], 'given.vrec'));
            window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, cancelable: true}));
            true;
          })()`);
        }
        const note = 'document.querySelector(".replay-note").textContent';
        await page.until(`${note} !== ""`, `${what}: a word on it`);
        const words = await page.evaluate(note);
        check(words.includes(said) && !words.includes('\n'), `${what}: the page says ${JSON.stringify(words)}`);
        await page.tap(640, 480);
        await page.until('velotaPage.state === "playing"', `${what}: a game`);
        const news = await framesPass(page, 2);
        check(news.frame >= 2 && await page.evaluate('velotaReplays.watching') === null,
              `${what}: no game after it`);
        await page.close();
      }
    }],

  ['the loader\'s figure never passes 100%, on a first visit or from the service worker',
    async (browser, url, servers) => {
      const fresh = await servers.start(process.argv[2]); // no service worker yet
      const page = await browser.open('about:blank');
      await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `
        window.figures = [];
        new MutationObserver((changes) => {
          for (const change of changes) {
            for (const node of change.addedNodes) {
              const figure = /([0-9]+)%/.exec(node.textContent || '');
              if (figure) window.figures.push(Number(figure[1]));
            }
          }
        }).observe(document, {subtree: true, childList: true, characterData: true});`});
      const cover = 'typeof velotaPage !== "undefined" && velotaPage.state === "ready"';
      await page.send('Page.navigate', {url: fresh});
      await page.until(cover, 'the cover');
      const first = await page.evaluate('window.figures');
      await page.until('navigator.serviceWorker.controller !== null', 'the service worker', 30);
      // The worker's copy keeps the compressed length among its headers.
      await reloadedToCover(page, 'the cover again');
      const again = await page.evaluate('window.figures');
      check([first, again].every((figures) => figures.length > 0 && Math.max(...figures) <= 100),
            `the loader showed ${JSON.stringify(first)}, then ${JSON.stringify(again)}`);
      await page.close();
      await servers.stop(fresh);
    }],
];
