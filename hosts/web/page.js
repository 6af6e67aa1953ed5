// The page around the game: the cover until the first key or tap, the
// canvas the game draws on, the machine's clock and the page's own pause,
// the sleeps the game's waits go to, the sound graph, the on-screen buttons
// and gamepads, and the words at the end. The web machine calls in through
// `velotaPage`; where things go on the screen is velotaLayout's (layout.js).
'use strict';

const velotaPage = (() => {
  const byId = (id) => document.getElementById(id);
  const screen = byId('screen');
  const screenContext = screen.getContext('2d');
  const view = byId('view');
  // Drawn straight into the buffer the compositor shows: without a graphics
  // card a canvas's new picture is otherwise copied whole at every commit
  // (5 ms of the page's thread for each picture at 1280x960).
  const viewContext = view.getContext('2d', {desynchronized: true});
  const stage = document.createElement('canvas');
  const stageContext = stage.getContext('2d');
  const params = new URLSearchParams(location.search);
  const stored = (() => {
    try {
      return window.localStorage;
    } catch {
      return null; // storage refused (a portal's sandbox)
    }
  })();
  const remembered = (name) => (stored ? stored.getItem(`velota.${name}`) === '1' : false);
  const remember = (name, on) => {
    try {
      if (stored) stored.setItem(`velota.${name}`, on ? '1' : '0');
    } catch {
      // full or refused: only this visit keeps it
    }
  };

  const page = {
    state: 'loading', // then 'ready' (the cover), 'playing', 'ended'; 'unserved' from a file
    picturesShown: 0,
    lastFrame: null,
    readyAt: null, // performance.now() when the cover invited a key or tap
    startedAt: null, // performance.now() of the key or tap that started the game
    firstFrameAt: null,
    end: null, // {how, report} once the game has ended
    sound: {reports: [], underruns: 0, anchors: 0, muted: remembered('muted'), state: 'off'},
    sharp: params.has('sharp') || remembered('sharp'),
    held: false, // the page holds the game: a hidden tab, a window without the focus
    heldMs: 0, // how long, in all
    notes: [],
  };
  const frameWatchers = [];
  let machine = 0;
  let audio = null; // {context, node, gain, resting}
  let heldSince = 0;

  // ---- Notes: one line in the free space beside the picture ----

  // A note shows for 8 s; one that comes meanwhile goes under it, the two
  // last ones showing, so that neither is gone before it can be read.
  let noteTimer = 0;
  let showing = [];
  const note = (text) => {
    page.notes.push(text);
    const element = byId('note');
    showing = [...showing.slice(-1), text];
    element.textContent = showing.join('\n');
    element.hidden = false;
    placeNotes();
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      element.hidden = true;
      showing = [];
      placeNotes();
    }, 8000);
  };
  // Words from outside (a link's parameter) quoted at most this long.
  const quoted = (text, most = 24) => JSON.stringify(text.length > most ? `${text.slice(0, most)}…` : text);

  // ---- The machine's clock: the page's, less the time it held the game ----

  page.machineNow = () => (page.held ? heldSince : performance.now()) - page.heldMs;

  // ---- Sleeping and waking (the game's waits) ----

  // How the sleeps went, for the figures: how late the timers came back, by
  // whole ms; how late the game was woken past its deadline, by tenths of a
  // ms; and how many single rounds of the event loop the sleeps took.
  page.timers = {count: 0, lateByMs: [], wokenLateByTenthMs: [], yields: 0, wakes: 0, sleepsThrough: 0};
  let sleeper = null; // the game's wake-up, while it sleeps
  let sleepTimer = 0;
  let sleepDue = 0; // the machine time the game sleeps to
  let sleepAtDeadline = false; // whether that is the wait's own deadline
  // Each sleep is numbered: a round of the loop or a timer left over from
  // a sleep that a key ended early must not run on into the next one.
  let sleepNumber = 0;
  const loop = new MessageChannel();

  const endSleep = () => {
    const wakeUp = sleeper;
    if (!wakeUp || page.held) return;
    sleeper = null;
    clearTimeout(sleepTimer);
    page.timers.wakes += 1;
    if (sleepingThrough) {
      sleepingThrough = false;
      watchPadsAsNeeded();
    }
    wakeUp();
  };
  // One timer, aimed at the deadline; a timer that comes back late is
  // taken as it comes (the game finds its clock where it is), one that
  // comes back early sleeps the rest once more.
  const finishSleep = (number) => {
    if (!sleeper || page.held || number !== sleepNumber) return;
    const late = page.machineNow() - sleepDue;
    if (late >= 0 && sleepAtDeadline) {
      const tenths = Math.floor(late * 10);
      page.timers.wokenLateByTenthMs[tenths] = (page.timers.wokenLateByTenthMs[tenths] || 0) + 1;
    }
    if (late < 0) {
      armSleep();
      return;
    }
    endSleep();
  };
  loop.port1.onmessage = (message) => finishSleep(message.data);

  const armSleep = () => {
    const left = sleepDue - page.machineNow();
    const number = sleepNumber;
    if (left <= 0) {
      // Never at once: the game's stack is still being put away.
      page.timers.yields += 1;
      loop.port2.postMessage(number);
      return;
    }
    const due = performance.now() + left;
    sleepTimer = setTimeout(() => {
      const late = performance.now() - due;
      page.timers.count += 1;
      const whole = Math.max(0, Math.floor(late));
      page.timers.lateByMs[whole] = (page.timers.lateByMs[whole] || 0) + 1;
      readPads();
      // On in a task of the loop, not in the timer's: the next timer the
      // game sets is then not nested in this one, which browsers would hold
      // to 4 ms at least.
      loop.port2.postMessage(number);
    }, Math.ceil(left));
  };

  page.sleepUntil = (dueMs, longestMs, wakeUp) => {
    sleeper = wakeUp;
    sleepNumber += 1;
    sleepingThrough = false;
    const now = page.machineNow();
    sleepAtDeadline = dueMs - now <= longestMs;
    sleepDue = Math.min(dueMs, now + longestMs);
    if (!page.held) armSleep();
  };
  // The game has nothing to do until an event comes (its pause polls the
  // keys): no timer, no pad looked for, and the sound device put to rest
  // once the last tone has had its time.
  let sleepingThrough = false;
  page.sleepUntilWoken = (wakeUp) => {
    sleeper = wakeUp;
    sleepNumber += 1;
    sleepingThrough = true;
    page.timers.sleepsThrough += 1;
    watchPadsAsNeeded();
    restSoundSoon();
  };
  // Called from inside the game (a key came): the sleep ends once the
  // game's call has returned.
  page.wake = () => {
    if (sleeper) queueMicrotask(endSleep);
  };

  // ---- The page's own pause ----

  const hold = () => {
    if (page.held || page.state !== 'playing') return;
    page.held = true;
    heldSince = performance.now();
    clearTimeout(sleepTimer);
    if (audio && !audio.resting) audio.context.suspend();
    watchPadsAsNeeded();
    byId('held').hidden = false;
    placeNotes();
  };
  const letGo = () => {
    if (!page.held) return;
    page.heldMs += performance.now() - heldSince;
    page.held = false;
    byId('held').hidden = true;
    placeNotes();
    if (audio && !audio.resting) audio.context.resume();
    watchPadsAsNeeded();
    // The game looks at its clock again, which has not moved.
    if (sleeper) endSleep();
  };
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) hold();
  });
  window.addEventListener('blur', hold);
  page.hold = hold; // for the page's tests and figures
  page.watchingPads = () => padsWatched;
  page.soundDevice = () => (audio ? audio.context.state : 'none');
  // Seconds from a sample handed to the device to its sound.
  page.soundLatency = () => (audio ? audio.context.baseLatency + (audio.context.outputLatency || 0) : 0);

  // ---- The picture ----

  // The rectangles of the picture not yet drawn to the screen since its
  // last drawing, in the picture's pixels, or 'all'.
  let undrawn = [];
  const mostUndrawn = 16;
  const drawAll = () => {
    undrawn = 'all';
    requestDraw();
  };
  page.drawAll = drawAll; // for the page's tests
  page.drawnInPart = 0;
  // `changes`: x, y, w, h of each rectangle in which the picture differs
  // from the one before, or null for a picture new all over.
  page.showPicture = (rgba, width, height, changes) => {
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    const image = new ImageData(pixels, width, height);
    if (changes === null || screen.width !== width || screen.height !== height) {
      if (screen.width !== width || screen.height !== height) {
        screen.width = width;
        screen.height = height;
      }
      screenContext.putImageData(image, 0, 0);
      undrawn = 'all';
    } else {
      for (let i = 0; i < changes.length; i += 4) {
        const [x, y, w, h] = changes.subarray(i, i + 4);
        screenContext.putImageData(image, 0, 0, x, y, w, h);
        if (undrawn !== 'all') undrawn.push({x, y, w, h});
      }
      if (undrawn !== 'all' && undrawn.length > mostUndrawn) undrawn = 'all';
    }
    page.picturesShown += 1;
    requestDraw();
  };

  let drawPending = false;
  const requestDraw = () => {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  };

  // Only the part of the screen a changed rectangle of the picture reaches
  // is drawn again: the whole picture drawn through a clip, which gives
  // those pixels exactly as a drawing of all of it would. `scaleX` and
  // `scaleY` take the source's pixels to the target's; the filter reads
  // a pixel or two beyond the rectangle.
  const drawThrough = (context, source, w, h, rects, scaleX, scaleY) => {
    if (rects === 'all') {
      context.drawImage(source, 0, 0, w, h);
      return;
    }
    page.drawnInPart += 1;
    for (const r of rects) {
      const x = Math.max(0, Math.floor((r.x - 2) * scaleX));
      const y = Math.max(0, Math.floor((r.y - 2) * scaleY));
      const right = Math.min(w, Math.ceil((r.x + r.w + 2) * scaleX));
      const bottom = Math.min(h, Math.ceil((r.y + r.h + 2) * scaleY));
      context.save();
      context.beginPath();
      context.rect(x, y, right - x, bottom - y);
      context.clip();
      context.drawImage(source, 0, 0, w, h);
      context.restore();
    }
  };
  // The same rectangles on a picture enlarged by whole factors.
  const enlarged = (rects, factorX, factorY) => (rects === 'all' ? rects : rects.map((r) => (
    {x: r.x * factorX, y: r.y * factorY, w: r.w * factorX, h: r.h * factorY})));

  // The desktop's plan (the shared picture geometry, in the game's own
  // code): the largest 4:3 area, the picture enlarged by whole factors
  // first (nearest pixel) and then brought to the area's size with a smooth
  // filter; or nearest pixel all the way.
  let planMemory = 0;
  const scalePlan = (outputW, outputH) => {
    if (!planMemory) planMemory = Module._malloc(6 * 4);
    Module._velota_web_scale_plan(screen.width, screen.height, outputW, outputH, 4096, planMemory);
    const [x, y, w, h, factorX, factorY] = Module.HEAP32.subarray(planMemory >> 2, (planMemory >> 2) + 6);
    return {x, y, w, h, factorX, factorY};
  };

  let placed = null; // the layout in force
  let viewPlace = ''; // the view's left, top, width and height, in CSS px
  const draw = () => {
    drawPending = false;
    if (page.picturesShown === 0 || !placed) return;
    const scale = window.devicePixelRatio || 1;
    const area = placed.picture;
    const plan = scalePlan(Math.round(area.w * scale), Math.round(area.h * scale));
    if (plan.w <= 0 || plan.h <= 0) return;
    // The view's place, set only when it moves: every new inline style
    // makes the browser work out the page's style again.
    const where = [area.x + plan.x / scale, area.y + plan.y / scale, plan.w / scale, plan.h / scale];
    if (where.join() !== viewPlace) {
      viewPlace = where.join();
      view.style.left = `${where[0]}px`;
      view.style.top = `${where[1]}px`;
      view.style.width = `${where[2]}px`;
      view.style.height = `${where[3]}px`;
    }
    let rects = undrawn;
    undrawn = [];
    if (view.width !== plan.w || view.height !== plan.h) {
      view.width = plan.w;
      view.height = plan.h;
      rects = 'all';
    }
    if (page.sharp) {
      viewContext.imageSmoothingEnabled = false;
      drawThrough(viewContext, screen, plan.w, plan.h, rects, plan.w / screen.width, plan.h / screen.height);
      return;
    }
    const stageW = screen.width * plan.factorX;
    const stageH = screen.height * plan.factorY;
    if (stage.width !== stageW || stage.height !== stageH) {
      stage.width = stageW;
      stage.height = stageH;
      rects = 'all';
    }
    stageContext.imageSmoothingEnabled = false;
    drawThrough(stageContext, screen, stageW, stageH, rects, plan.factorX, plan.factorY);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';
    drawThrough(viewContext, stage, plan.w, plan.h, enlarged(rects, plan.factorX, plan.factorY),
                plan.w / stageW, plan.h / stageH);
  };

  // ---- Where everything goes ----

  let touchSeen = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let padInUse = false;
  const touchShown = () => touchSeen && !padInUse;
  const controlElements = () => document.querySelectorAll('[data-place]');

  // The "Paused" mark and a note showing at once share the box, one above
  // the other.
  const placeNotes = () => {
    if (!placed) return;
    const free = placed.free;
    // A line across, or a few lines in a narrow bar.
    page.marksBeside = (free.w >= 120 && free.h >= 24) || (free.w >= 60 && free.h >= 72);
    const both = !byId('held').hidden && !byId('note').hidden;
    const area = page.marksBeside ? free
        : {x: 0, y: window.innerHeight - (both ? 64 : 32), w: window.innerWidth, h: both ? 64 : 32};
    const half = both ? Math.floor(area.h / 2) : area.h;
    for (const id of ['held', 'note']) {
      const s = byId(id).style;
      const top = both && id === 'note' ? area.y + half : area.y;
      s.left = `${area.x}px`;
      s.top = `${top}px`;
      s.width = `${area.w}px`;
      s.height = `${Math.min(half, id === 'held' || both ? half : 64)}px`;
    }
  };

  // The buttons' labels whole: each at the largest size up to 18 px (a
  // third of its height) at which its text fits inside its padding (to the
  // fraction of a pixel: the element's own widths are rounded). Set all,
  // then measure all at once (one layout), and only the few that do not
  // fit again.
  const labelFits = (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    const style = getComputedStyle(element);
    const room = element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return range.getBoundingClientRect().width <= room;
  };
  const fitLabels = (buttons) => {
    const sized = buttons.map(({element, h}) => {
      const size = Math.max(12, Math.min(18, Math.round(h / 3)));
      element.style.fontSize = `${size}px`;
      return {element, size};
    });
    for (const item of sized.filter(({element}) => !labelFits(element))) {
      while (item.size > 9 && !labelFits(item.element)) {
        item.size -= 1;
        item.element.style.fontSize = `${item.size}px`;
      }
    }
  };

  const place = () => {
    const touch = touchShown();
    const playing = page.state === 'playing';
    placed = velotaLayout(window.innerWidth, window.innerHeight, touch, !playing);
    document.body.classList.toggle('touch', touch);
    document.body.classList.toggle('floating', placed.floating);
    const shown = [];
    for (const element of controlElements()) {
      const where = placed.controls[element.dataset.place];
      element.hidden = !where || (element.dataset.touch !== undefined && !playing);
      if (!where) continue;
      const s = element.style;
      s.left = `${where.x}px`;
      s.top = `${where.y}px`;
      s.width = `${where.w}px`;
      s.height = `${where.h}px`;
      if (element.id === 'fullscreen') element.textContent = where.w < 96 ? 'Full' : 'Full screen';
      if (!element.hidden) shown.push({element, h: where.h});
    }
    fitLabels(shown);
    for (const id of ['cover', 'ending']) {
      const s = byId(id).style;
      const p = placed.panel;
      s.inset = 'auto';
      s.left = `${p.x}px`;
      s.top = `${p.y}px`;
      s.width = `${p.w}px`;
      s.height = `${p.h}px`;
    }
    placeNotes();
    drawAll();
  };
  window.addEventListener('resize', place);
  page.layout = () => placed;

  // Floating buttons show while the pointer moves, and a while after.
  let shownUntil = 0;
  let hideTimer = 0;
  const showFloating = () => {
    document.body.classList.add('pointer-moved');
    clearTimeout(hideTimer);
    shownUntil = performance.now() + 2500;
    hideTimer = setTimeout(() => document.body.classList.remove('pointer-moved'),
                           shownUntil - performance.now());
  };
  window.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') showFloating();
  });

  // ---- Frames, for whoever watches the page ----

  page.frameShown = (news) => {
    page.lastFrame = news;
    if (page.firstFrameAt === null) {
      page.firstFrameAt = performance.now();
      soundAfterFirstFrame();
    }
    for (const watcher of frameWatchers.slice()) watcher(news);
  };
  // watcher(news) is called at every frame, with the canvas holding it.
  page.watchFrames = (watcher) => frameWatchers.push(watcher);

  // ---- Sound ----

  // Only what sounds goes to the sound node, each stretch with its place in
  // the speaker's stream: the node plays silence between them. After a
  // while without a sound (longer than the gap between two footsteps at
  // the slowest frame rate: the game has stopped for a pause or a key) the
  // device itself is put to rest, since it costs processor time even when
  // idle, and woken by the next tone.
  const sendSilenceMs = 100;
  const restAfterMs = 600;
  let lastLoudAt = 0; // performance.now() when the last sample sent sounds
  page.sampleRate = () => (audio ? audio.context.sampleRate : 0);
  // Nothing to render for a while: the game need not wake for the sound.
  page.soundAtRest = () => !audio || audio.resting || page.held ||
      performance.now() - lastLoudAt > sendSilenceMs;
  page.playSamples = (first, samples, present) => {
    if (!audio) return;
    const now = performance.now();
    if (samples) {
      lastLoudAt = Math.max(lastLoudAt,
                            now + (1000 * (first + samples.length - present)) / audio.context.sampleRate);
      // The output stood still while the game's clock went on: the node
      // ties the stream to it again.
      const resumed = audio.resting;
      if (audio.resting) {
        audio.resting = false;
        audio.context.resume();
      }
      audio.node.port.postMessage({first, samples, present, resumed}, [samples.buffer]);
    } else if (!audio.resting && now - lastLoudAt > restAfterMs) {
      audio.resting = true;
      audio.context.suspend();
    }
  };
  // For the page's tests: what the sound node played, block by block, when
  // asked before the game started (velotaPage.sound.recording = true).
  page.soundRecord = () => new Promise((resolve) => {
    if (!audio) {
      resolve(null);
      return;
    }
    recordWanted = resolve;
    audio.node.port.postMessage({giveRecord: true});
  });
  let recordWanted = null;
  // No samples come while the game sleeps through: the rest is the page's.
  let restTimer = 0;
  const restSoundSoon = () => {
    if (!audio || audio.resting) return;
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (!audio || audio.resting || !sleepingThrough) return;
      audio.resting = true;
      if (!page.held) audio.context.suspend();
    }, Math.max(0, lastLoudAt + restAfterMs - performance.now()));
  };

  const noSound = (why) => {
    page.sound.state = 'none';
    if (why) console.warn('velota: no sound:', why);
    note('no sound: the game plays silently');
  };

  // The sound device is opened in the gesture that starts the game (the
  // browser's rule) but the game does not wait for it: it joins when it is
  // ready, or after about a second the page gives up and says so.
  const startSound = () => {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      noSound('this browser has no sound worklets');
      return;
    }
    let context;
    try {
      context = new Context({latencyHint: 'interactive'});
    } catch (problem) {
      noSound(problem);
      return;
    }
    page.sound.state = 'starting';
    page.sound.openedAt = performance.now();
    const opened = (async () => {
      await context.audioWorklet.addModule('speaker-worklet.js');
      const node = new AudioWorkletNode(context, 'velota-speaker', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: {record: page.sound.recording === true},
      });
      const gain = context.createGain();
      gain.gain.value = page.sound.muted ? 0 : 1;
      node.connect(gain).connect(context.destination);
      node.port.onmessage = (message) => {
        const report = message.data;
        if (report.record !== undefined) {
          if (recordWanted) recordWanted(report);
          recordWanted = null;
          return;
        }
        page.sound.underruns = report.underruns;
        page.sound.anchors = report.anchors;
        page.sound.reports.push(report);
        if (page.sound.reports.length > 600) page.sound.reports.shift();
      };
      await context.resume();
      return {context, node, gain, resting: false};
    })();
    // Firefox may take over a second to load a young profile's first
    // worklet; past three the page gives up.
    const givenUp = new Promise((resolve) => setTimeout(() => resolve(null), 3000));
    Promise.race([opened, givenUp]).then((ready) => {
      if (ready && page.state === 'playing') {
        audio = ready;
        lastLoudAt = performance.now();
        page.sound.state = 'on';
        if (page.held) audio.context.suspend();
      } else {
        context.close().catch(() => {});
        if (page.state === 'playing') noSound('the sound device did not start within three seconds');
      }
    }, (problem) => {
      context.close().catch(() => {});
      noSound(problem);
    });
  };

  // ---- Start and end ----

  page.startTimeOfDay = () => {
    if (params.has('start-time')) {
      const text = params.get('start-time');
      const asked = Number(text);
      if (text.trim() !== '' && Number.isFinite(asked) && asked >= 0 && asked < 86400) return asked;
      note(`start-time ${quoted(text)} is not a time of day (0 to 86399 seconds): the local time is used`);
    }
    const now = new Date();
    return (now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  };

  page.machineReady = (pointer) => {
    machine = pointer;
  };

  const start = () => {
    page.state = 'playing';
    page.startedAt = performance.now();
    byId('cover').hidden = true;
    // Inside a portal's frame the game takes the keyboard from its host.
    window.focus();
    view.focus({preventScroll: true});
    if (typeof velotaReplays !== 'undefined') velotaReplays.started();
    watchPadsAsNeeded();
    soundWanted = true;
    Module.callMain([]);
    // After the game's start, which gives the first frame at once: the
    // picture is drawn at the next animation frame, in the place made here.
    place();
  };
  // The sound device opens once the first frame is on the screen: making
  // it takes the page's thread for tens of milliseconds, which the first
  // frame need not wait for. The gesture that started the game lets the
  // page start sound from then on.
  let soundWanted = false;
  const soundAfterFirstFrame = () => {
    if (!soundWanted) return;
    soundWanted = false;
    requestAnimationFrame(() => setTimeout(() => {
      if (page.state === 'playing') startSound();
    }, 0));
  };

  // On the cover, the keys with a job of the browser's (Tab to the next
  // button, F5, Ctrl or Meta with a key, Alt with another) keep it, as do
  // Enter and Space on a button Tab reached; every other key starts.
  const keepsItsJob = (event) => {
    if (event.ctrlKey || event.metaKey) return true;
    if (event.altKey && !event.code.startsWith('Alt')) return true;
    if (event.code === 'Tab' || /^F\d+$/.test(event.code) || event.code === 'ContextMenu') return true;
    const control = event.target && event.target.closest && event.target.closest('button, input, a');
    return Boolean(control) && ['Enter', 'NumpadEnter', 'Space'].includes(event.code);
  };
  // The keys no page of a game should let scroll it, nor its host's page.
  const scrollKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
                              'PageUp', 'PageDown', 'Home', 'End']);
  // Before the game's own key handler (registered later, on the same
  // window): the key that starts the game or ends the page's pause is the
  // page's, not the game's.
  window.addEventListener('keydown', (event) => {
    // On the end screen Space still presses the button it is on.
    const onControl = event.target && event.target.closest && event.target.closest('button, input');
    if (scrollKeys.has(event.code) && !(page.state === 'ended' && onControl)) event.preventDefault();
    if (page.state === 'ready' || page.state === 'playing') otherInput();
    if (page.state === 'ready') {
      if (keepsItsJob(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      start();
    } else if (page.held) {
      event.preventDefault();
      event.stopImmediatePropagation();
      letGo();
    }
  }, true);
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !touchSeen) {
      touchSeen = true;
      padInUse = false;
      place();
    }
    if (page.state === 'playing' && !event.target.closest('[data-tool]')) {
      // Inside a portal's frame a click brings the frame the focus, but a
      // pointer event whose default is refused does not: the keyboard is
      // taken back here, at every click.
      window.focus();
      view.focus({preventScroll: true});
    }
    if (page.held) {
      // The page's, as a key is: the tap presses no game control under it
      // (the page's own buttons still do their part).
      if (!event.target.closest('[data-tool]')) {
        event.preventDefault();
        event.stopPropagation();
      }
      letGo();
      return;
    }
    if (page.state === 'ready' && !event.target.closest('[data-tool], [data-own]')) start();
  }, true);

  const endings = {
    escape: 'The game has ended.',
    trapped: 'The game has ended.',
    won: 'You won! The game has ended.',
    failure: 'The game stopped with a failure:',
    broken: 'The game stopped on a fault of its own.',
  };
  page.ended = (how, output) => {
    const report = output.replace(/\r/g, '').replace(/^\n+|\n+$/g, '');
    page.end = {how, report};
    page.state = 'ended';
    if (audio) audio.context.suspend();
    watchPadsAsNeeded();
    byId('ending-title').textContent = endings[how] || endings.escape;
    byId('report').textContent = report;
    byId('ending').hidden = false;
    if (typeof velotaReplays !== 'undefined') velotaReplays.ended();
    place();
    byId('again').focus();
  };
  byId('again').addEventListener('click', () => {
    // A new version of the site, if one waits, takes over first: the whole
    // of it, never a part.
    const sw = navigator.serviceWorker;
    if (sw && sw.controller) {
      sw.getRegistration().then((registration) => {
        if (registration && registration.waiting) {
          sw.addEventListener('controllerchange', () => location.reload());
          registration.waiting.postMessage('take-over');
        } else {
          location.reload();
        }
      }, () => location.reload());
    } else {
      location.reload();
    }
  });

  // ---- The page's own buttons ----

  const tool = (id, action) => {
    const button = byId(id);
    button.addEventListener('click', () => {
      action(button);
      button.blur(); // Space and Enter belong to the game
      view.focus({preventScroll: true});
    });
  };
  const showToggles = () => {
    const mute = byId('mute');
    mute.setAttribute('aria-pressed', String(page.sound.muted));
    mute.textContent = page.sound.muted ? 'Muted' : 'Mute';
    const sharp = byId('sharp');
    sharp.setAttribute('aria-pressed', String(page.sharp));
    sharp.textContent = page.sharp ? 'Sharp ✓' : 'Sharp';
  };
  tool('fullscreen', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen();
    }
  });
  tool('mute', () => {
    page.sound.muted = !page.sound.muted;
    remember('muted', page.sound.muted);
    if (audio) audio.gain.gain.value = page.sound.muted ? 0 : 1;
    showToggles();
  });
  tool('sharp', () => {
    page.sharp = !page.sharp;
    remember('sharp', page.sharp);
    showToggles();
    drawAll();
  });
  showToggles();

  // ---- Touch controls ----

  // Each finger holds the control it is on: it follows the finger (the
  // control captures the pointer and looks where it is at every move), so
  // sliding onto another control lets go of the first. Several fingers on
  // one control hold its key once.
  const fingers = new Map(); // pointerId -> code
  const holders = new Map(); // code -> fingers on it
  const touchKey = (code, down) => {
    // Pressed as long as a finger holds it.
    const control = document.querySelector(`[data-code="${code}"]`);
    if (control) control.setAttribute('aria-pressed', String(down));
    if (machine && page.state === 'playing' && !page.held) {
      Module.ccall('velota_web_touch_key', null, ['number', 'string', 'number'],
                   [machine, code, down ? 1 : 0]);
    }
  };
  const fingerOn = (pointerId, code) => {
    const before = fingers.get(pointerId);
    if (before === code) return;
    if (page.state === 'playing') otherInput();
    if (before) {
      fingers.delete(pointerId);
      const left = holders.get(before) - 1;
      holders.set(before, left);
      if (left === 0) touchKey(before, false);
    }
    if (code) {
      fingers.set(pointerId, code);
      const now = (holders.get(code) || 0) + 1;
      holders.set(code, now);
      if (now === 1) touchKey(code, true);
    }
  };
  // The control under a finger, or in a gap between controls the nearest
  // one: a finger slid across the gap reaches the next control at once.
  const reach = 12; // CSS px, more than half the widest gap
  const controlAt = (x, y) => {
    let best = null;
    let bestDistance = reach;
    for (const control of document.querySelectorAll('[data-code]')) {
      if (control.hidden) continue;
      const r = control.getBoundingClientRect();
      const dx = Math.max(r.left - x, 0, x - r.right);
      const dy = Math.max(r.top - y, 0, y - r.bottom);
      const distance = Math.hypot(dx, dy);
      if (distance <= bestDistance) {
        best = control;
        bestDistance = distance;
      }
    }
    return best ? best.dataset.code : null;
  };
  const tracked = new Set(); // fingers down on a control, until they lift
  for (const button of document.querySelectorAll('[data-code]')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (button.setPointerCapture) {
        try {
          button.setPointerCapture(event.pointerId);
        } catch {
          // a pointer already gone
        }
      }
      tracked.add(event.pointerId);
      fingerOn(event.pointerId, button.dataset.code);
    });
    button.addEventListener('pointermove', (event) => {
      if (tracked.has(event.pointerId)) fingerOn(event.pointerId, controlAt(event.clientX, event.clientY));
    });
    for (const up of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(up, (event) => {
        tracked.delete(event.pointerId);
        fingerOn(event.pointerId, null);
      });
    }
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  const releaseFingers = () => {
    tracked.clear();
    for (const pointerId of [...fingers.keys()]) fingerOn(pointerId, null);
  };
  window.addEventListener('blur', releaseFingers);

  // ---- Gamepads ----

  // The Gamepad API has no events for buttons: the pads are read at every
  // timer of the game's sleeps (which come often enough while a pad is
  // connected) and their changes go to the machine, which maps them as the
  // desktop does.
  const pads = new Map(); // index -> {buttons: [], axes: []}
  const padCall = (index, kind, which, value) => {
    if (machine && page.state === 'playing' && !page.held) {
      Module._velota_web_pad(machine, index, kind, which, value);
    }
  };
  const readPads = () => {
    if (pads.size === 0 || !navigator.getGamepads) return;
    const now = navigator.getGamepads();
    for (const [index, last] of pads) {
      const pad = now[index];
      if (!pad || !pad.connected) continue;
      let moved = false;
      pad.buttons.forEach((button, i) => {
        const down = button.pressed ? 1 : 0;
        if (down !== (last.buttons[i] || 0)) {
          last.buttons[i] = down;
          moved = moved || down === 1;
          padCall(index, 0, i, down);
        }
      });
      pad.axes.slice(0, 2).forEach((value, i) => {
        if (Math.abs(value - (last.axes[i] || 0)) > 0.01) {
          last.axes[i] = value;
          moved = moved || Math.abs(value) > 0.5;
          padCall(index, 1, i, value);
        }
      });
      padCall(index, 3, 0, 0);
      if (moved && !padInUse) {
        padInUse = true;
        place();
      }
    }
  };
  page.readPads = readPads;
  const padConnected = (event) => {
    pads.set(event.gamepad.index, {buttons: [], axes: []});
    if (onPanel()) pollPanelPads();
    // The machine learns of the pad (a button of no meaning let go) and
    // sleeps short enough from now on for the pad to be read.
    padCall(event.gamepad.index, 0, -1, 0);
    if (sleeper && !page.held) endSleep();
  };
  const padGone = (event) => {
    pads.delete(event.gamepad.index);
    padCall(event.gamepad.index, 2, 0, 0);
    if (pads.size === 0 && padInUse) {
      padInUse = false;
      place();
    }
    watchPadsAsNeeded();
  };
  // A browser looks for pads (Chromium: a thread of its own, every 16 ms,
  // a few percent of a core) from the moment a page listens for them until
  // it stops listening. The page listens while the game plays, and in the
  // pauses (the page's, which only a key or a tap ends, and the game's
  // while it sleeps through) only while a pad is there.
  // A player on the keyboard or the touch controls is not about to take up
  // a pad either: the page looks for one once they have rested a while.
  const padLookAfterMs = 4000;
  let otherInputAt = -Infinity;
  let padLookTimer = 0;
  const padLookDue = () => otherInputAt + padLookAfterMs - performance.now();
  const onPanel = () => page.state === 'ready' || page.state === 'ended';
  const watchPadsAsNeeded = () => {
    watchPads(onPanel() || (page.state === 'playing' &&
        (pads.size > 0 || (!page.held && !sleepingThrough && padLookDue() <= 0))));
    if (onPanel() && pads.size > 0) pollPanelPads();
  };
  // On the cover and the end screen nothing else reads the pads: a timer
  // of their own while one is there. South (A) or Start starts a game,
  // on the end screen by "Play again".
  let panelPadTimer = 0;
  const pollPanelPads = () => {
    if (panelPadTimer) return;
    // A button held on from play into the end screen presses nothing.
    const now = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const [index, last] of pads) {
      const pad = now[index];
      last.panelPressed = Boolean(pad && [0, 9].some((i) => pad.buttons[i] && pad.buttons[i].pressed));
    }
    const poll = () => {
      panelPadTimer = 0;
      if (!onPanel() || pads.size === 0 || !navigator.getGamepads) return;
      const now = navigator.getGamepads();
      for (const [index, last] of pads) {
        const pad = now[index];
        if (!pad || !pad.connected) continue;
        const pressed = [0, 9].some((i) => pad.buttons[i] && pad.buttons[i].pressed);
        if (pressed && !last.panelPressed) {
          // The press is the page's: the game meets the button once it is
          // let go and pressed again.
          last.panelPressed = true;
          for (const i of [0, 9]) last.buttons[i] = pad.buttons[i] && pad.buttons[i].pressed ? 1 : 0;
          if (page.state === 'ready') {
            padInUse = true;
            start();
          } else {
            byId('again').click();
          }
          return;
        }
        last.panelPressed = pressed;
      }
      panelPadTimer = setTimeout(poll, 50);
    };
    panelPadTimer = setTimeout(poll, 50);
  };
  const lookForPadsLater = () => {
    padLookTimer = 0;
    if (padLookDue() > 0) {
      padLookTimer = setTimeout(lookForPadsLater, padLookDue());
    } else {
      watchPadsAsNeeded();
    }
  };
  const otherInput = () => {
    otherInputAt = performance.now();
    if (padsWatched && pads.size === 0) watchPads(false);
    if (!padLookTimer) padLookTimer = setTimeout(lookForPadsLater, padLookAfterMs);
  };
  page.lookForPadsAfterMs = padLookAfterMs;
  let padsWatched = false;
  const watchPads = (on) => {
    if (on === padsWatched) return;
    padsWatched = on;
    const how = on ? 'addEventListener' : 'removeEventListener';
    window[how]('gamepadconnected', padConnected);
    window[how]('gamepaddisconnected', padGone);
  };

  // ---- Loading ----

  page.loaded = async () => {
    // A replay in the link, or one carried over, is chosen before the cover
    // invites a key.
    if (typeof velotaReplays !== 'undefined') await velotaReplays.prepare();
    if (typeof velotaKeys !== 'undefined') velotaKeys.ready();
    page.readyAt = performance.now();
    page.state = 'ready';
    const watching = typeof velotaReplays !== 'undefined' && velotaReplays.watching !== null;
    byId('cover-text').textContent =
        watching ? 'Press a key or tap to watch the replay' : 'Press a key or tap to play';
    watchPadsAsNeeded();
  };
  page.progress = (text) => {
    // "Downloading data... (loaded/total)" from the loader. The total may be
    // the compressed length on the wire where the count is of bytes
    // unpacked (the service worker's copy keeps the server's headers): the
    // figure stops at 100.
    const counts = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (counts && page.state === 'loading' && Number(counts[2]) > 0) {
      const percent = Math.min(100, Math.floor((100 * Number(counts[1])) / Number(counts[2])));
      byId('cover-text').textContent = `Loading… ${percent}%`;
    }
  };

  if (location.protocol === 'file:') {
    page.state = 'unserved';
    byId('cover-text').textContent = 'this page needs a web server: run ./play-web';
  } else if ('serviceWorker' in navigator && window.isSecureContext) {
    // Kept for a second visit and for playing offline; the page runs
    // without it just the same. A new version of the site that arrives
    // while the page is still on its cover (or before it plays) takes over
    // at once and the page loads again, whole; once a game runs it waits
    // for "Play again".
    const sw = navigator.serviceWorker;
    const takeOver = (worker) => {
      if (!worker || !sw.controller || page.state === 'playing' || page.state === 'ended') return;
      sw.addEventListener('controllerchange', () => {
        if (page.state !== 'playing') location.reload();
      }, {once: true});
      worker.postMessage('take-over');
    };
    sw.register('service-worker.js').then((registration) => {
      takeOver(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed') takeOver(worker);
        });
      });
    }, () => {});
  }
  place();
  return page;
})();

var Module = {
  onRuntimeInitialized: () => velotaPage.loaded(),
  setStatus: (text) => velotaPage.progress(text),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
