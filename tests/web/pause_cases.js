// The page's own pause: a hidden tab holds the game's time. Nothing of the
// game happens while it is held (no frame, no life lost, no underrun), the
// sound is at rest, and the next key plays on from where it stood.
'use strict';

const {check, framesPass, pause, startedPage, hideTab, showTab, loudestOver} = require('./page_support');

module.exports = [
  ['a hidden tab holds the game: no time, frame, life or underrun passes; a key plays on',
    async (browser, url) => {
      const page = await startedPage(browser, url);
      await framesPass(page, 3);
      const state = () => page.evaluate(`({frame: velotaPage.lastFrame.frame, lives: velotaPage.lastFrame.lives,
        clock: velotaPage.machineNow(), underruns: velotaPage.sound.underruns, held: velotaPage.held,
        mark: !document.getElementById('held').hidden, wakes: velotaPage.timers.wakes,
        worstLate: velotaPage.lastFrame.worstLateMs})`);
      await page.evaluate(`${hideTab}; true`);
      const before = await state();
      // Long enough for a taxi to come and a frame of every speed to pass;
      // the machine's clock must not move at all.
      await pause(4000); // the span in which nothing may happen
      const after = await state();
      check(after.held && after.mark, `not held: ${JSON.stringify(after)}`);
      check(after.clock === before.clock, `the machine's clock moved by ${after.clock - before.clock} ms`);
      check(after.frame === before.frame && after.lives === before.lives,
            `the game went on: ${JSON.stringify([before, after])}`);
      check(after.wakes === before.wakes, `the game was woken ${after.wakes - before.wakes} times`);
      check(after.underruns === before.underruns, 'the sound ran dry');
      await page.evaluate(`${showTab}; true`);
      await page.key('down', 'ShiftLeft');
      await page.key('up', 'ShiftLeft');
      const resumed = await framesPass(page, 2);
      check(!(await page.evaluate('velotaPage.held')), 'still held after a key');
      check(resumed.frame >= before.frame + 2, 'no frames after the key');
      check(resumed.lives === before.lives, `a life lost on resuming (${before.lives}, then ${resumed.lives})`);
      // The worst wait so far, which a start on a busy machine may have set
      // already, must not grow much after the pause.
      const late = await page.evaluate('velotaPage.lastFrame.worstLateMs');
      check(late < Math.max(50, before.worstLate + 1),
            `a wait ${late} ms late after the pause (a catch-up; ${before.worstLate} ms before it)`);
    }],

  ['after the game\'s pause has put the sound to rest, the footsteps sound again', async (browser, url) => {
    const page = await startedPage(browser, url);
    await page.until('velotaPage.soundDevice() === "running"', 'the sound device');
    await framesPass(page, 1);
    await page.key('down', 'KeyP');
    await pause(400); // P held past the frame that reads it, let go within the pause's half second
    await page.key('up', 'KeyP');
    await page.until('velotaPage.soundAtRest() && velotaPage.soundDevice() === "suspended"',
                     'the sound to rest in the pause');
    check(await page.evaluate('velotaPage.soundAtRest()'), 'the sound not at rest in a long pause');
    check(await page.evaluate('velotaPage.soundDevice()') === 'suspended',
          'the sound device still runs in a long pause');
    const underruns = await page.evaluate('velotaPage.sound.underruns');
    // A tap: P still down at the next frame would pause again.
    await page.key('down', 'KeyP');
    await page.key('up', 'KeyP');
    await framesPass(page, 2);
    const loudest = await loudestOver(page, 1500);
    check(loudest > 0.05, `loudest sample ${loudest} after the pause`);
    check(await page.evaluate('velotaPage.soundDevice()') === 'running', 'the sound device not woken');
    const after = await page.evaluate('velotaPage.sound.underruns');
    check(after === underruns, `${after - underruns} underruns as the sound woke`);
  }],

  ['the game\'s pause sleeps until a key: nothing wakes the game, no pad is looked for; P ends it at once',
    async (browser, url) => {
      const page = await startedPage(browser, url);
      await framesPass(page, 1);
      check(await page.evaluate('velotaPage.watchingPads()'), 'no pad looked for in a game started by a click');
      await page.key('down', 'KeyP');
      await pause(400); // P held past the frame that reads it, let go within the pause's half second
      await page.key('up', 'KeyP');
      await page.until('velotaPage.timers.sleepsThrough > 0', 'a sleep through the pause');
      const asleep = () => page.evaluate(`({wakes: velotaPage.timers.wakes, timers: velotaPage.timers.count,
        frame: velotaPage.lastFrame.frame, pads: velotaPage.watchingPads()})`);
      const before = await asleep();
      await pause(1500); // the span in which nothing may wake the game
      const after = await asleep();
      check(after.wakes === before.wakes && after.timers === before.timers,
            `the game was woken ${after.wakes - before.wakes} times in its pause`);
      check(after.frame === before.frame, 'frames went on in the pause');
      check(!before.pads && !after.pads, 'pads looked for in the pause');
      // Held in the page's pause meanwhile, and let go: still asleep.
      await page.evaluate('velotaPage.hold(); true');
      await page.key('down', 'ShiftLeft');
      await page.key('up', 'ShiftLeft');
      check(!(await page.evaluate('velotaPage.held')), 'the page\'s pause not ended');
      check(await page.evaluate('velotaPage.lastFrame.frame') === before.frame, 'the page\'s key ended the game\'s pause');
      await page.key('down', 'KeyP');
      await page.key('up', 'KeyP');
      const resumed = await framesPass(page, 2);
      check(resumed.frame >= before.frame + 2, 'no frames after P');
      await page.until('velotaPage.watchingPads()', 'pads looked for again once the keys rested after the pause',
                       5 + (await page.evaluate('velotaPage.lookForPadsAfterMs')) / 1000);
      // The game walked through the polls it slept past: its replay, played
      // on the page's data, agrees with it.
      await page.key('down', 'Escape');
      await page.key('up', 'Escape');
      await page.until('velotaPage.state === "ended"', 'the end');
      const checked = await page.evaluate(
          "velotaReplays.check(Module.ccall('velota_web_replay', 'string', [], []))");
      check(checked === 0, `the replay of a game with a slept-through pause does not stand (${checked})`);
    }],

  ['the key that ends the page\'s pause is not the game\'s', async (browser, url) => {
    const page = await startedPage(browser, url);
    const before = await framesPass(page, 1);
    await page.evaluate('window.dispatchEvent(new FocusEvent("blur")); true');
    await page.key('down', 'ArrowRight');
    await framesPass(page, 3);
    const walked = await page.evaluate('velotaPage.lastFrame');
    await page.key('up', 'ArrowRight');
    // The resuming key was swallowed: Right was never down for the game.
    check(walked.playerX <= before.playerX, `walked on the resuming key (${before.playerX}, ${walked.playerX})`);
  }],
];
