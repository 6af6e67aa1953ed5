// Serves a folder on 127.0.0.1 for the page: node serve.js FOLDER [PORT].
// Prints the address once it listens. Only files inside the folder are
// served, with the types the page needs (wasm must be application/wasm to
// compile while it downloads), compressed (brotli, else gzip) once per
// version of a file and kept so, with an ETag and Last-Modified. Every
// answer is "no-cache": the browser keeps its copy but asks each time, and
// an unchanged file costs a 304 of no body. The service worker versions
// the site as a whole, so a half-new site is never run.
'use strict';

const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.ico': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};
// Already compressed: sent as they are.
const stored = new Set(['.png', '.ico']);

// One entry per file and version (size and time): its tag and its
// compressed forms, made when first asked for.
const versions = new Map();
function versionOf(file, stat, body) {
  const key = `${file}\0${stat.size}\0${stat.mtimeMs}`;
  let version = versions.get(key);
  if (!version) {
    const hash = crypto.createHash('sha256').update(body).digest('base64url').slice(0, 22);
    version = {etag: `"${hash}"`, forms: new Map()};
    versions.set(key, version);
  }
  return version;
}

function encodingFor(request, file) {
  if (stored.has(path.extname(file))) return 'identity';
  const offered = new Map();
  for (const part of String(request.headers['accept-encoding'] || '').split(',')) {
    const [name, ...options] = part.trim().toLowerCase().split(';');
    const q = options.map((o) => /^\s*q=([0-9.]+)\s*$/.exec(o)).find(Boolean);
    if (name) offered.set(name, q ? Number(q[1]) : 1);
  }
  if (offered.get('br') > 0) return 'br';
  if (offered.get('gzip') > 0) return 'gzip';
  return 'identity';
}

function compressed(version, encoding, body) {
  if (encoding === 'identity') return body;
  let form = version.forms.get(encoding);
  if (!form) {
    form = encoding === 'br'
      ? zlib.brotliCompressSync(body, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 9}})
      : zlib.gzipSync(body, {level: 9});
    version.forms.set(encoding, form);
  }
  return form;
}

function answer(request, response, file) {
  fs.stat(file, (statError, stat) => {
    if (statError || !stat.isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      const version = versionOf(file, stat, body);
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: version.etag,
        'Last-Modified': stat.mtime.toUTCString(),
        Vary: 'Accept-Encoding',
      };
      if (request.headers['if-none-match'] === version.etag) {
        response.writeHead(304, headers).end();
        return;
      }
      const encoding = encodingFor(request, file);
      const sent = compressed(version, encoding, body);
      if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = sent.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : sent);
    });
  });
}

// A server for `folder`; `listening(url)` once it listens on `port` (0: any).
function serve(folder, port, listening) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    answer(request, response, file);
  });
  server.listen(port, '127.0.0.1', () => listening(`http://127.0.0.1:${server.address().port}/`));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve.js FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port || 0), (url) => console.log(`Velota is at ${url} (Ctrl+C stops it)`));
}
