// The JavaScript worlds of a tab's frames, so that a test can look into a
// frame from another origin: Chromium announces each page's main world as
// it is made (Runtime.executionContextCreated), which the one-reply-per-call
// client of chromium.js does not keep. This listens beside it.
'use strict';

// Watches `browser` (a Chromium of chromium.js); returns a function that
// gives a frame's main world by its frame id, once it has been announced.
function watchContexts(browser) {
  const worlds = new Map();
  let buffered = '';
  browser.child.stdio[4].on('data', (data) => {
    buffered += data;
    for (let end = buffered.indexOf('\0'); end >= 0; end = buffered.indexOf('\0')) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.method !== 'Runtime.executionContextCreated') continue;
      const context = message.params.context;
      if (context.auxData && context.auxData.isDefault) worlds.set(context.auxData.frameId, context.id);
    }
  });
  return (frameId) => worlds.get(frameId);
}

// The value of `expression` in a world of the tab `session`.
async function evaluateIn(session, contextId, expression) {
  const reply = await session.send('Runtime.evaluate', {
    expression, contextId, awaitPromise: true, returnByValue: true,
  });
  if (reply.exceptionDetails) throw new Error(`in the frame: ${reply.exceptionDetails.text}`);
  return reply.result.value;
}

module.exports = {watchContexts, evaluateIn};
