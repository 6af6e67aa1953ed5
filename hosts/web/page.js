// The page around the game: the cover until the first key or tap (browsers
// start sound only after one), the canvas the game draws on, the sound
// graph, the timers the game's waits sleep on, the on-screen buttons, and
// the words at the end. The web machine calls in through `velotaPage`.
'use strict';

const velotaPage = (() => {
  const byId = (id) => document.getElementById(id);
  const screen = byId('screen');
  const screenContext = screen.getContext('2d');
  const view = byId('view');
  const viewContext = view.getContext('2d');
  const stage = document.createElement('canvas');
  const stageContext = stage.getContext('2d');
  const params = new URLSearchParams(location.search);

  const page = {
    state: 'loading', // then 'ready' (the cover), 'starting', 'playing', 'ended'
    picturesShown: 0,
    lastFrame: null,
    readyAt: null, // performance.now() when the cover invited a key or tap
    startedAt: null, // performance.now() of the key or tap that started the game
    firstFrameAt: null,
    end: null, // {how, report} once the game has ended
    sound: {reports: [], underruns: 0, cuts: 0, muted: false},
    sharp: params.has('sharp'),
  };
  const frameWatchers = [];
  let machine = 0;
  let audio = null; // {context, node, gain}
  let sleeper = null; // the wake-up of the game's sleep, while it sleeps
  let sleepTimer = 0;
  let drawPending = false;

  // ---- Sleeping and waking (the game's waits) ----

  // How late the timers came back, for the figures: counts by whole ms.
  page.timers = {count: 0, lateByMs: [], yields: 0};
  const loop = new MessageChannel();
  const endSleep = () => {
    const wakeUp = sleeper;
    if (!wakeUp) return;
    sleeper = null;
    clearTimeout(sleepTimer);
    wakeUp();
  };
  loop.port1.onmessage = endSleep;

  page.sleep = (ms, wakeUp) => {
    sleeper = wakeUp;
    if (ms > 0) {
      const due = performance.now() + ms;
      sleepTimer = setTimeout(() => {
        const late = Math.max(0, Math.floor(performance.now() - due));
        page.timers.count += 1;
        page.timers.lateByMs[late] = (page.timers.lateByMs[late] || 0) + 1;
        // The game goes on in a task of the loop, not in the timer's: the
        // next timer it sets is then not nested in this one, and browsers
        // hold nested timers to 4 ms at least.
        loop.port2.postMessage(0);
      }, ms);
    } else {
      page.timers.yields += 1;
      loop.port2.postMessage(0);
    }
  };
  // Called from inside the game (a key came): the sleep ends once the
  // game's call has returned.
  page.wake = () => {
    if (sleeper) queueMicrotask(endSleep);
  };

  // ---- The picture ----

  page.showPicture = (rgba, width, height) => {
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    screenContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    page.picturesShown += 1;
    requestDraw();
  };

  const requestDraw = () => {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  };

  // The desktop's plan (the shared picture geometry, in the game's own
  // code): the largest 4:3 area of the window, the picture enlarged by
  // whole factors first (nearest pixel) and then brought to the area's
  // size with a smooth filter; or nearest pixel all the way.
  let planMemory = 0;
  const scalePlan = (outputW, outputH) => {
    if (!planMemory) planMemory = Module._malloc(6 * 4);
    Module._velota_web_scale_plan(screen.width, screen.height, outputW, outputH, 4096, planMemory);
    const [x, y, w, h, factorX, factorY] = Module.HEAP32.subarray(planMemory >> 2, (planMemory >> 2) + 6);
    return {x, y, w, h, factorX, factorY};
  };

  const draw = () => {
    drawPending = false;
    if (page.picturesShown === 0) return; // nothing drawn yet, nor the program to plan it
    const scale = window.devicePixelRatio || 1;
    const plan = scalePlan(Math.round(window.innerWidth * scale),
                           Math.round(window.innerHeight * scale));
    if (plan.w <= 0 || plan.h <= 0) return;
    view.style.left = `${plan.x / scale}px`;
    view.style.top = `${plan.y / scale}px`;
    view.style.width = `${plan.w / scale}px`;
    view.style.height = `${plan.h / scale}px`;
    if (view.width !== plan.w || view.height !== plan.h) {
      view.width = plan.w;
      view.height = plan.h;
    }
    if (page.sharp) {
      viewContext.imageSmoothingEnabled = false;
      viewContext.drawImage(screen, 0, 0, plan.w, plan.h);
      return;
    }
    const stageW = screen.width * plan.factorX;
    const stageH = screen.height * plan.factorY;
    if (stage.width !== stageW || stage.height !== stageH) {
      stage.width = stageW;
      stage.height = stageH;
    }
    stageContext.imageSmoothingEnabled = false;
    stageContext.drawImage(screen, 0, 0, stageW, stageH);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';
    viewContext.drawImage(stage, 0, 0, plan.w, plan.h);
  };
  window.addEventListener('resize', requestDraw);

  // ---- Frames, for whoever watches the page ----

  page.frameShown = (news) => {
    page.lastFrame = news;
    if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
    for (const watcher of frameWatchers.slice()) watcher(news);
  };
  // watcher(news) is called at every frame, with the canvas holding it.
  page.watchFrames = (watcher) => frameWatchers.push(watcher);

  // ---- Sound ----

  page.sampleRate = () => (audio ? audio.context.sampleRate : 0);
  page.playSamples = (samples) => {
    if (audio) audio.node.port.postMessage(samples, [samples.buffer]);
  };

  const startSound = async () => {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      const context = new Context({latencyHint: 'interactive'});
      await context.audioWorklet.addModule('speaker-worklet.js');
      const node = new AudioWorkletNode(context, 'velota-speaker', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      });
      const gain = context.createGain();
      gain.gain.value = page.sound.muted ? 0 : 1;
      node.connect(gain).connect(context.destination);
      node.port.onmessage = (message) => {
        const report = message.data;
        page.sound.underruns = report.underruns;
        page.sound.cuts = report.cuts;
        page.sound.reports.push(report);
        if (page.sound.reports.length > 600) page.sound.reports.shift();
      };
      await context.resume();
      audio = {context, node, gain};
    } catch (problem) {
      console.warn('velota: no sound:', problem);
      audio = null;
    }
  };

  // ---- Start and end ----

  page.startTimeOfDay = () => {
    const asked = Number(params.get('start-time'));
    if (params.has('start-time') && Number.isFinite(asked) && asked >= 0 && asked < 86400) {
      return asked;
    }
    const now = new Date();
    return (now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  };

  page.machineReady = (pointer) => {
    machine = pointer;
  };

  const start = async (event) => {
    if (page.state !== 'ready') return;
    event.preventDefault();
    page.state = 'starting';
    page.startedAt = performance.now();
    await startSound();
    byId('cover').hidden = true;
    page.state = 'playing';
    Module.callMain([]);
  };
  window.addEventListener('keydown', start);
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') byId('touch').hidden = false;
    if (!event.target.closest('#tools')) start(event);
  });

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
    byId('ending-title').textContent = endings[how] || endings.escape;
    byId('report').textContent = report;
    byId('touch').hidden = true;
    byId('ending').hidden = false;
    byId('again').focus();
  };
  byId('again').addEventListener('click', () => location.reload());

  // ---- The buttons ----

  const tool = (id, action) => {
    const button = byId(id);
    button.addEventListener('click', () => {
      action(button);
      button.blur(); // Space and Enter belong to the game
    });
  };
  tool('fullscreen', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen();
    }
  });
  tool('mute', (button) => {
    page.sound.muted = !page.sound.muted;
    button.textContent = page.sound.muted ? 'Sound' : 'Mute';
    if (audio) audio.gain.gain.value = page.sound.muted ? 0 : 1;
  });
  tool('sharp', (button) => {
    page.sharp = !page.sharp;
    button.textContent = page.sharp ? 'Smooth' : 'Sharp';
    requestDraw();
  });
  byId('sharp').textContent = page.sharp ? 'Smooth' : 'Sharp';

  // On-screen keys for touch screens, through the same key path.
  for (const button of document.querySelectorAll('#touch button')) {
    const code = button.dataset.code;
    const press = (down) => (event) => {
      event.preventDefault();
      if (machine && page.state === 'playing') {
        Module.ccall('velota_web_key', 'number', ['number', 'string', 'number'],
                     [machine, code, down ? 1 : 0]);
      }
    };
    button.addEventListener('pointerdown', press(true));
    for (const up of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(up, press(false));
    }
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
    byId('touch').hidden = false;
  }

  page.loaded = () => {
    page.readyAt = performance.now();
    page.state = 'ready';
    byId('cover-text').textContent = 'Press a key or tap to play';
  };
  return page;
})();

var Module = {
  onRuntimeInitialized: () => velotaPage.loaded(),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
