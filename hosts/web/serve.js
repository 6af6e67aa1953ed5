// Serves a folder on 127.0.0.1 for the page: node serve.js FOLDER [PORT].
// Prints the address once it listens; a port it cannot have is one plain
// line. Only regular files inside the folder, links followed, are served,
// with the types the page needs (wasm must be application/wasm to compile
// while it downloads), compressed (brotli, else gzip) once per version of a
// file and kept so, with an ETag and Last-Modified. Every answer is
// "no-cache": the browser keeps its copy but asks each time, and an
// unchanged file costs a 304 of no body. The service worker versions the
// site as a whole, so a half-new site is never run.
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

// RFC 9110's If-None-Match: "*", or a list of tags compared weakly (W/
// ignored on both sides).
function tagMatches(field, etag) {
  if (field.trim() === '*') return true;
  const strong = (tag) => tag.trim().replace(/^W\//, '');
  const own = strong(etag);
  return (field.match(/(?:W\/)?"[^"]*"/g) || []).some((tag) => strong(tag) === own);
}

// Whether the client's copy is the current one: If-None-Match where it is
// given, else If-Modified-Since (to the second, as Last-Modified says it).
function unchanged(request, version, stat) {
  const tags = request.headers['if-none-match'];
  if (tags !== undefined) return tagMatches(tags, version.etag);
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
}

function notFound(response) {
  response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
}

// Whatever goes wrong in answering a request is that request's 400, and
// never the server's end.
function refused(response) {
  if (!response.headersSent) response.writeHead(400);
  response.end();
}
const guarded = (response, answering) => (...args) => {
  try {
    answering(...args);
  } catch {
    refused(response);
  }
};

// Sends `file` when it is a regular file whose real place, links followed,
// is inside `root` (itself a real path).
function answer(request, response, root, file) {
  fs.realpath(file, guarded(response, (linkError, real) => {
    if (linkError || !real.startsWith(root + path.sep)) {
      notFound(response);
      return;
    }
    fs.stat(real, guarded(response, (statError, stat) => {
      if (statError || !stat.isFile()) {
        notFound(response);
        return;
      }
      fs.readFile(real, guarded(response, (error, body) => {
        if (error) {
          notFound(response);
          return;
        }
        const version = versionOf(real, stat, body);
        const headers = {
          'Cache-Control': 'no-cache',
          ETag: version.etag,
          'Last-Modified': stat.mtime.toUTCString(),
          Vary: 'Accept-Encoding',
        };
        if (unchanged(request, version, stat)) {
          response.writeHead(304, headers).end();
          return;
        }
        headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
        const encoding = encodingFor(request, file);
        const sent = compressed(version, encoding, body);
        if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
        headers['Content-Length'] = sent.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : sent);
      }));
    }));
  }));
}

// The file a request names under `root`, or a status to answer instead.
function fileFor(request, root) {
  if (request.method !== 'GET' && request.method !== 'HEAD') return {status: 405};
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch {
    return {status: 400};
  }
  if (name.includes('\0')) return {status: 400};
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep)) return {status: 404};
  return {file};
}

// A server for `folder`; `listening(url)` once it listens on `port` (0: any),
// `failed(error)` if it cannot. No request ends it.
function serve(folder, port, listening, failed = (error) => { throw error; }) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    try {
      const {status, file} = fileFor(request, root);
      if (status) {
        response.writeHead(status, status === 405 ? {Allow: 'GET, HEAD'} : {}).end();
        return;
      }
      answer(request, response, root, file);
    } catch {
      refused(response);
    }
  });
  server.on('error', failed);
  server.listen(port, '127.0.0.1', () => listening(`http://127.0.0.1:${server.address().port}/`));
  return server;
}

module.exports = {serve};

// The plain line for a server that cannot listen.
function whyNotListening(error, port) {
  if (error.code === 'EADDRINUSE') {
    return `port ${port} on 127.0.0.1 is in use; --port N serves on another`;
  }
  if (error.code === 'EACCES') return `port ${port} is not open to this user; --port N serves on another`;
  return `cannot listen on port ${port}: ${error.message}`;
}

if (require.main === module) {
  const [folder, portText = '0'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve.js FOLDER [PORT]');
    process.exit(2);
  }
  const port = /^[0-9]{1,5}$/.test(portText) ? Number(portText) : NaN;
  if (!(port <= 65535)) {
    console.error(`velota: bad port "${portText}": --port takes a number from 1 to 65535`);
    process.exit(2);
  }
  if (!fs.existsSync(folder) || !fs.statSync(folder).isDirectory()) {
    console.error(`velota: no site folder "${folder}"`);
    process.exit(1);
  }
  serve(folder, port, (url) => console.log(`Velota is at ${url} (Ctrl+C stops it)`), (error) => {
    console.error(`velota: ${whyNotListening(error, port)}`);
    process.exit(1);
  });
}
