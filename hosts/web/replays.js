// The page's replays: every game played here is kept in IndexedDB (the
// last ten, and the ten best by their best score, each proven by playing
// its replay through before it enters); a replay dropped on the page,
// opened, chosen from the table or given in the link (#replay=, the text
// deflated and in base64url) is played instead of a game; "Share" gives the
// link of the game just played, or its file when a link would be too long.
// page.js calls in at three points: prepare (before the cover invites a
// key), started and ended.
'use strict';

const velotaReplays = (() => {
  const byId = (id) => document.getElementById(id);
  const tableSize = 10;
  // Longer links are cut or refused by some mail programs and chats.
  const longestLink = 8000;
  const pendingKey = 'velota.pending-replay';

  const replays = {
    watching: null, // the text of the replay being played instead of a game
    verdict: null, // how it went (velota_web_replay_verdict), once it has ended
    lastGame: null, // the text of the game just played or watched
    saved: null, // a promise of the last game's keeping, for the tests
    refused: 0, // best scores whose replay did not reach them
  };

  // What comes after the end screen has shown takes the room kept for it.
  const show = (element, on) => {
    if (element.classList.contains('reserved')) {
      element.style.visibility = on ? '' : 'hidden';
    } else {
      element.hidden = !on;
    }
  };

  // ---- The text ----

  // The end record: "end HOW failure N frames F steps S score X level L best B BL".
  replays.endOf = (text) => {
    const line = /\nend (\S+) failure (\d+) frames (\d+) steps (\d+) score (\d+) level (\d+) best (\d+) (\d+)\n?$/
        .exec(text);
    if (!line) return null;
    const [, how, failure, frames, steps, score, level, best, bestLevel] = line;
    return {how, failure: +failure, frames: +frames, steps: +steps, score: +score, level: +level,
            best: +best, bestLevel: +bestLevel};
  };

  const base64url = (bytes) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  };
  const fromBase64url = (text) => {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  };
  const through = async (bytes, stream) =>
    new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());

  replays.pack = async (text) =>
    base64url(await through(new TextEncoder().encode(text), new CompressionStream('deflate-raw')));
  // A link's text, unpacked no further than `most` bytes: null past them (a
  // link of a few kilobytes may unpack to gigabytes).
  replays.unpack = async (packed, most = Infinity) => {
    const unpacking = new Blob([fromBase64url(packed)]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    for (let size = 0; ;) {
      const {done, value} = await unpacking.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        unpacking.cancel().catch(() => {});
        return null;
      }
      parts.push(value);
    }
    return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
  };
  replays.linkFor = async (text) =>
    `${location.origin}${location.pathname}${location.search}#replay=${await replays.pack(text)}`;

  // ---- Kept games (IndexedDB) ----

  let opened = null;
  const database = () => {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open('velota', 1);
        request.onupgradeneeded = () => {
          request.result.createObjectStore('last', {keyPath: 'id', autoIncrement: true});
          request.result.createObjectStore('best', {keyPath: 'id', autoIncrement: true});
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  };
  const all = async (store) => {
    const db = await database();
    return new Promise((resolve, reject) => {
      const request = db.transaction(store).objectStore(store).getAll();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  };
  // Adds a game to a store and drops what falls out of its ten, in one go.
  const keepIn = async (store, game, worst) => {
    const db = await database();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(store, 'readwrite');
      const games = transaction.objectStore(store);
      games.add(game);
      const request = games.getAll();
      request.onsuccess = () => {
        const kept = request.result;
        kept.sort(worst);
        for (const dropped of kept.slice(0, Math.max(0, kept.length - tableSize))) {
          games.delete(dropped.id);
        }
      };
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  };
  const oldestFirst = (a, b) => a.date - b.date;
  // The better game is the one with the higher best score, then the higher
  // level, then the earlier one.
  const better = (a, b) => b.score - a.score || b.level - a.level || a.date - b.date || a.id - b.id;
  replays.best = async () => (await all('best')).sort(better);
  replays.last = async () => (await all('last')).sort(oldestFirst);

  // The reader's limit, in bytes of text.
  const mostBytes = () => Module.ccall('velota_web_most_replay_bytes', 'number', [], []);
  // Calls the program's `name` with a replay's text, in its heap (the
  // stack, a few MiB, is no place for it): its answer, or `past` for a
  // text beyond the reader's limit, which is never copied in.
  const withText = (name, text, past) => {
    const bytes = new TextEncoder().encode(text);
    if (bytes.length > mostBytes()) return past;
    const at = Module._malloc(Math.max(1, bytes.length));
    try {
      Module.HEAPU8.set(bytes, at);
      return Module.ccall(name, 'number', ['number', 'number'], [at, bytes.length]);
    } finally {
      Module._free(at);
    }
  };
  // Plays a text through at once: 0 it stands, 1 it does not, 2 no replay.
  const check = (text) => withText('velota_web_check_replay', text, 2);
  replays.check = check;

  // Keeps a finished game's replay: among the last ten, and among the ten
  // best when its replay, played through here, reaches its score.
  replays.keep = async (text) => {
    const end = replays.endOf(text);
    if (!end) return 'no replay';
    const game = {score: end.best, level: end.bestLevel, frames: end.frames, date: Date.now(),
                  replay: text};
    await keepIn('last', game, oldestFirst);
    const best = await replays.best();
    if (best.length >= tableSize && better(game, best[tableSize - 1]) >= 0) return 'kept';
    if (check(text) !== 0) {
      replays.refused += 1;
      return 'refused';
    }
    await keepIn('best', game, (a, b) => better(b, a));
    await showTable();
    return 'best';
  };

  // ---- The table, on the cover and the end screen ----

  const showTable = async () => {
    let best = [];
    try {
      best = await replays.best();
    } catch {
      // no IndexedDB here (a private window may refuse it): no table
    }
    for (const place of document.querySelectorAll('.best')) {
      place.replaceChildren();
      show(place, best.length > 0);
      if (best.length === 0) continue;
      const table = document.createElement('table');
      table.createCaption().textContent = 'Best games';
      const head = table.createTHead().insertRow();
      for (const title of ['', 'Score', 'Level', 'Date', 'Frames', '']) {
        head.appendChild(document.createElement('th')).textContent = title;
      }
      const body = table.createTBody();
      best.forEach((game, rank) => {
        const row = body.insertRow();
        const cells = [rank + 1, game.score, game.level, new Date(game.date).toLocaleDateString(),
                       game.frames];
        for (const value of cells) row.insertCell().textContent = String(value);
        const actions = row.insertCell();
        const watch = actions.appendChild(document.createElement('button'));
        watch.type = 'button';
        watch.dataset.own = '';
        watch.textContent = 'Watch';
        watch.addEventListener('click', () => watchSoon(game.replay));
        const save = actions.appendChild(document.createElement('button'));
        save.type = 'button';
        save.dataset.own = '';
        save.textContent = 'Save';
        save.addEventListener('click', () => download(game.replay, game.date));
      });
      place.appendChild(table);
    }
  };

  // ---- Playing a replay ----

  const say = (text) => {
    for (const place of document.querySelectorAll('.replay-note')) {
      place.textContent = text;
      show(place, Boolean(text));
    }
  };

  const tooLarge = () => `This replay is too large: a replay is at most ${mostBytes() >> 20} MiB.`;
  // Before the program starts: it plays this text instead of a game.
  const choose = (text) => {
    const answer = withText('velota_web_set_replay', text, 'too large');
    if (answer !== 0) {
      replays.watching = null;
      say(answer === 'too large' ? tooLarge() : 'That is not a replay this page can play.');
      return false;
    }
    replays.watching = text;
    const end = replays.endOf(text);
    say(end ? `A replay: score ${end.best}, level ${end.bestLevel}, ${end.frames} frames. ` +
                  '1, 2, 4, 8 set its speed; Escape stops it.'
            : 'A replay.');
    const cover = byId('cover-text');
    if (cover) cover.textContent = 'Press a key or tap to watch the replay';
    return true;
  };
  replays.choose = choose;
  // On the cover at once; once a game has run, the page loads again with
  // the replay waiting (the program runs once per page).
  const watchSoon = (text) => {
    if (velotaPage.state === 'ready') {
      choose(text);
      return;
    }
    try {
      sessionStorage.setItem(pendingKey, text);
    } catch {
      say('This replay cannot be carried over: open it from the cover.');
      return;
    }
    location.hash = '';
    location.reload();
  };
  replays.open = async (file) => {
    if (file.size > mostBytes()) {
      say(tooLarge());
      return;
    }
    watchSoon(await file.text());
  };

  // The link's or a carried-over replay, before the cover invites a key.
  replays.prepare = async () => {
    let text = null;
    try {
      text = sessionStorage.getItem(pendingKey);
      sessionStorage.removeItem(pendingKey);
    } catch {
      // no session storage: nothing carried over
    }
    const packed = /^#replay=([A-Za-z0-9_-]+)$/.exec(location.hash);
    if (!text && packed) {
      try {
        text = await replays.unpack(packed[1], mostBytes());
      } catch {
        // not base64url, or not deflated: as if it held nothing
      }
      if (!text) say('This link holds no replay this page can read.');
    } else if (!text && location.hash.startsWith('#replay=')) {
      say('This link holds no replay this page can read.');
    }
    await showTable();
    if (text) choose(text);
  };

  // The game starts: a link's replay is not played again by "Play again".
  replays.started = () => {
    if (location.hash.startsWith('#replay=')) {
      history.replaceState(null, '', `${location.pathname}${location.search}`);
    }
  };

  const verdicts = [
    'The replay agreed with its recording to its end.',
    'The replay went otherwise than recorded.',
    'The replay was stopped.',
    'The replay was recorded with other pictures: it was not played.',
  ];
  replays.ended = () => {
    // After the program has returned: its replay is then complete.
    setTimeout(() => {
      if (replays.watching) {
        replays.lastGame = replays.watching;
        replays.verdict = Module.ccall('velota_web_replay_verdict', 'number', [], []);
        say(verdicts[replays.verdict] || '');
        replays.saved = showTable();
        return;
      }
      replays.lastGame = Module.ccall('velota_web_replay', 'string', [], []);
      say('');
      replays.saved = replays.keep(replays.lastGame).then((how) => {
        if (how === 'refused') say("This game's replay did not reach its score: it is not in the table.");
        return how;
      }, (problem) => {
        console.warn('velota: the game could not be kept:', problem);
        return 'not kept';
      });
    }, 0);
  };

  // ---- Share, save, open, drop ----

  const stamp = (date) => new Date(date).toISOString().slice(0, 19).replace(/[T:]/g, '-');
  const download = (text, date = Date.now()) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = `velota-${stamp(date)}.vrec`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };
  const showLink = (link) => {
    const field = byId('share-link');
    field.value = link;
    field.hidden = false;
    field.focus();
    field.select();
  };
  // The link, copied; or shown to copy; or, when too long, the file.
  replays.share = async () => {
    const text = replays.lastGame;
    if (!text) return 'nothing';
    const link = await replays.linkFor(text);
    replays.sharedLink = link;
    if (link.length > longestLink) {
      download(text);
      say(`This game is too long for a link (${link.length} characters): it is saved as a file.`);
      return 'file';
    }
    try {
      await navigator.clipboard.writeText(link);
      say('The link to this game is copied.');
      return 'copied';
    } catch {
      showLink(link);
      say('Copy this link to share the game:');
      return 'shown';
    }
  };

  const picker = byId('replay-file');
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) replays.open(picker.files[0]);
    picker.value = '';
  });
  for (const button of document.querySelectorAll('.open-replay')) {
    button.addEventListener('click', () => picker.click());
  }
  byId('share').addEventListener('click', () => replays.share());
  byId('save').addEventListener('click', () => {
    if (replays.lastGame) download(replays.lastGame);
  });
  const carriesFile = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  window.addEventListener('dragover', (event) => {
    if (!carriesFile(event) || velotaPage.state === 'playing') return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', (event) => {
    if (!carriesFile(event)) return;
    event.preventDefault();
    if (velotaPage.state === 'playing' || velotaPage.state === 'loading') return;
    if (event.dataTransfer.files.length > 0) replays.open(event.dataTransfer.files[0]);
  });

  return replays;
})();
