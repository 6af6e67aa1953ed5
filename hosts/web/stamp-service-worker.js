// node stamp-service-worker.js TEMPLATE SITE_DIR: writes the site's service
// worker, SITE_DIR/service-worker.js, with the version (a hash of every
// other file of the site) and the list of those files.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [template, site] = process.argv.slice(2);
if (!template || !site) {
  console.error('usage: node stamp-service-worker.js TEMPLATE SITE_DIR');
  process.exit(2);
}
const out = 'service-worker.js';
const files = fs.readdirSync(site).filter((name) => name !== out && !name.startsWith('.')).sort();
const hash = crypto.createHash('sha256');
for (const name of files) {
  hash.update(name).update('\0').update(fs.readFileSync(path.join(site, name))).update('\0');
}
const text = fs.readFileSync(template, 'utf8')
  .replace("'VELOTA_VERSION'", JSON.stringify(hash.digest('hex').slice(0, 16)))
  .replace('VELOTA_FILES', JSON.stringify(files));
fs.writeFileSync(path.join(site, out), text);
