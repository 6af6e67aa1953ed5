// velota-sim's picture to compare the page's with: the screen after frame 1
// of a run from a time of day, on the pictures the page was packed with.
'use strict';

const path = require('path');
const {runChild} = require('./children');
const {readPng} = require('./png');

// HOST_BUILD_DIR holds bin/velota-sim and data/; the screen is written
// under `scratch`.
function simFirstFrame(hostBuild, scratch, startTime) {
  const screens = path.join(scratch, `sim-${startTime}`);
  runChild(path.join(hostBuild, 'bin', 'velota-sim'), [
    '--data', path.join(hostBuild, 'data'), '--start-time', String(startTime), '--frames', '1',
    '--screens', screens, '--screen-frames', '1',
  ]);
  return readPng(path.join(screens, 'frame-000001.png'));
}

module.exports = {simFirstFrame};
