// The player's keys on the page: a "Keys" button beside the others opens a
// small dialog with each action and its keys and pad buttons; choosing an
// action and pressing a key (or a pad button) gives it that one, and Reset
// brings the defaults back. The choice is kept in localStorage and handed to
// the game at once, as the same "key.ACTION = CODE" lines the desktop's
// settings file takes (the game's table of actions is the program's:
// velota_web_keys). The cover's help line names the keys in force. The
// touch controls press the game's own keys, whatever the choice.
'use strict';

const velotaKeys = (() => {
  const storageName = 'velota.keys';
  const storage = (() => {
    try {
      return window.localStorage;
    } catch {
      return null; // refused (a portal's sandbox): the choice lasts this visit
    }
  })();
  // The keys a browser keeps for itself, or that the page needs to move
  // about the dialog.
  const browserKeys = {
    F1: 'the browser\'s help', F3: 'the browser\'s search', F5: 'the browser\'s reload',
    F6: 'the browser\'s address bar', F7: 'the browser\'s caret', F10: 'the browser\'s menu',
    F11: 'the browser\'s full screen', F12: 'the browser\'s tools', Tab: 'for moving about the page',
    MetaLeft: 'the system\'s', MetaRight: 'the system\'s', OSLeft: 'the system\'s',
    OSRight: 'the system\'s', ContextMenu: 'the browser\'s menu',
  };
  const modifiers = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft',
                             'AltRight', 'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight']);
  // The standard mapping's buttons by SDL's names, as the game knows them
  // (the triggers, 6 and 7, are none of its buttons).
  const padNames = ['a', 'b', 'x', 'y', 'leftshoulder', 'rightshoulder', null, null, 'back', 'start',
                    'leftstick', 'rightstick', 'dpup', 'dpdown', 'dpleft', 'dpright', 'guide'];
  const padWords = {a: 'A', b: 'B', x: 'X', y: 'Y', leftshoulder: 'LB', rightshoulder: 'RB',
                    back: 'Back', start: 'Start', leftstick: 'left stick', rightstick: 'right stick',
                    dpup: 'd-pad up', dpdown: 'd-pad down', dpleft: 'd-pad left',
                    dpright: 'd-pad right', guide: 'Guide'};

  // A key's name for people, from its KeyboardEvent.code.
  const keyWords = (code) => {
    let m;
    if ((m = /^Key([A-Z])$/.exec(code)) || (m = /^Digit(\d)$/.exec(code))) return m[1];
    if ((m = /^Arrow(\w+)$/.exec(code))) return m[1];
    if ((m = /^Numpad(\w+)$/.exec(code))) return `Keypad ${m[1]}`;
    if ((m = /^(Alt|Control|Shift|Meta)(Left|Right)$/.exec(code))) {
      return `${m[2]} ${{Control: 'Ctrl'}[m[1]] || m[1]}`;
    }
    return code;
  };
  const listWords = (names, words) => (names.length ? names.map(words).join(', ') : 'none');

  let ready = false;
  let actions = []; // [{name, does}]
  let map = {}; // 'key.jump' -> ['ArrowUp', 'Numpad8'], 'pad.jump' -> ['dpup', 'a']

  // Straight into the program, not through ccall, which answers with a
  // promise while the game sleeps (its stack unwound).
  const keysText = (which) => Module.UTF8ToString(Module._velota_web_keys(which));
  const setKeys = (lines) => {
    const size = Module.lengthBytesUTF8(lines) + 1;
    const memory = Module._malloc(size);
    Module.stringToUTF8(lines, memory, size);
    const notes = Module.UTF8ToString(Module._velota_web_set_keys(memory));
    Module._free(memory);
    return notes;
  };
  const parse = (text) => {
    const lines = {};
    for (const line of text.split('\n')) {
      const at = line.indexOf('=');
      if (at < 0) continue;
      const value = line.slice(at + 1).trim();
      lines[line.slice(0, at).trim()] = value ? value.split(/\s*,\s*/) : [];
    }
    return lines;
  };
  const text = (lines) => Object.entries(lines).map(([name, values]) => `${name} = ${values.join(', ')}\n`).join('');

  // ---- The button and the dialog ----

  const style = document.createElement('style');
  style.textContent = `
    #keys-dialog { background: #181818; color: #eee; border: 1px solid #777; border-radius: 8px;
                   max-width: min(34em, 92vw); max-height: 92vh; overflow: auto; }
    #keys-dialog::backdrop { background: rgba(0, 0, 0, 0.6); }
    #keys-dialog h2 { margin: 0 0 0.4em; font-size: 1.2em; }
    #keys-dialog button { position: static; padding: 0.3em 0.7em; white-space: normal; }
    #keys-dialog ul { list-style: none; margin: 0; padding: 0; }
    #keys-dialog li { margin: 0.25em 0; }
    #keys-dialog li button { width: 100%; text-align: left; }
    #keys-dialog li button[aria-pressed="true"] { background: #555; outline: 2px solid #fc6; }
    #keys-hint { min-height: 2.8em; color: #fc6; }
    #keys-dialog .keys-end { display: flex; gap: 0.6em; justify-content: flex-end; }`;
  document.head.appendChild(style);

  const button = document.createElement('button');
  button.id = 'keys';
  button.type = 'button';
  button.dataset.tool = '';
  button.dataset.place = 'keys';
  button.title = 'Choose the keys';
  button.textContent = 'Keys';
  button.setAttribute('aria-haspopup', 'dialog');
  button.disabled = true; // until the game's table is there
  document.body.appendChild(button);

  const dialog = document.createElement('dialog');
  dialog.id = 'keys-dialog';
  dialog.setAttribute('aria-labelledby', 'keys-title');
  dialog.setAttribute('aria-describedby', 'keys-hint');
  dialog.innerHTML = `
    <h2 id="keys-title">Keys</h2>
    <p id="keys-hint" role="status" aria-live="polite"></p>
    <ul id="keys-actions"></ul>
    <div class="keys-end">
      <button type="button" id="keys-reset">Reset to defaults</button>
      <button type="button" id="keys-close">Close</button>
    </div>`;
  document.body.appendChild(dialog);
  const hint = dialog.querySelector('#keys-hint');
  const list = dialog.querySelector('#keys-actions');
  const restingHint = 'Choose an action, then press its new key or a pad button. Escape leaves it as it was.';

  let choosing = null; // the action whose key is awaited
  let padTimer = 0;
  let padsBefore = [];

  const rowWords = (action) => `${action.does[0].toUpperCase()}${action.does.slice(1)}: ` +
      `${listWords(map[`key.${action.name}`] || [], keyWords)}; pad: ` +
      `${listWords(map[`pad.${action.name}`] || [], (b) => padWords[b] || b)}`;

  const showRows = () => {
    for (const action of actions) {
      const row = list.querySelector(`[data-action="${action.name}"]`);
      const waiting = choosing === action.name;
      row.textContent = waiting ? `${action.does}: press a key or a pad button…` : rowWords(action);
      row.setAttribute('aria-pressed', waiting ? 'true' : 'false');
    }
    coverLine();
  };

  // The cover's help line, in the keys in force.
  const coverLine = () => {
    const line = document.getElementById('cover-keys');
    if (!line || !actions.length) return;
    const first = (name) => {
      const keys = map[`key.${name}`] || [];
      return keys.length ? keyWords(keys[0]) : 'no key';
    };
    line.textContent = `${first('left')} and ${first('right')} walk, ${first('jump')} jumps, ` +
        `${first('throw')} throws, ${first('pause')} pauses, ${first('quit')} quits.`;
  };

  // The game takes the lines; what it could not take is said in the hint.
  const use = (lines) => {
    const notes = setKeys(text(lines)).trim();
    map = parse(keysText(0));
    try {
      // The defaults are no choice to keep.
      if (storage && text(map) === keysText(1)) storage.removeItem(storageName);
      else if (storage) storage.setItem(storageName, text(map));
    } catch {
      // full or refused: this visit keeps it
    }
    return notes;
  };

  const stopChoosing = () => {
    choosing = null;
    clearInterval(padTimer);
    padTimer = 0;
  };

  const doesOf = (name) => (actions.find((a) => a.name === name) || {does: name}).does;
  // "KeyW moves from left to jump", in words.
  const noteWords = (note, words) => note.replace(/^(\S+) moves from (\S+) to \S+$/,
      (all, thing, from) => `${words(thing)} no longer does ${doesOf(from)}`);

  const give = (kind, value) => {
    const action = actions.find((a) => a.name === choosing);
    stopChoosing();
    // The action's own line last, so that it takes the key from any other.
    const lines = Object.assign({}, map);
    delete lines[`${kind}.${action.name}`];
    lines[`${kind}.${action.name}`] = [value];
    const notes = use(lines);
    const words = kind === 'key' ? keyWords : (b) => `the pad's ${padWords[b] || b}`;
    if (!(map[`${kind}.${action.name}`] || []).includes(value)) {
      hint.textContent = `${words(value)} is no key the game can take. Choose another.`;
      choose(action.name);
      return;
    }
    const taken = notes ? notes.split('\n').map((n) => noteWords(n, words)).join('; ') : '';
    hint.textContent = `${words(value)} now does ${action.does}.${taken ? ` ${taken}.` : ''}`;
    showRows();
    list.querySelector(`[data-action="${action.name}"]`).focus();
  };

  const padsPressed = () => {
    const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter(Boolean) : [];
    return pads.map((pad) => pad.buttons.map((b) => b.pressed));
  };
  const lookAtPads = () => {
    const now = padsPressed();
    now.forEach((buttons, p) => buttons.forEach((down, i) => {
      if (!choosing || !down || (padsBefore[p] && padsBefore[p][i])) return;
      if (padNames[i]) give('pad', padNames[i]);
    }));
    padsBefore = now;
  };

  const choose = (name) => {
    choosing = name;
    padsBefore = padsPressed();
    clearInterval(padTimer);
    padTimer = setInterval(lookAtPads, 50);
    hint.textContent = `Press the new key or pad button for ${actions.find((a) => a.name === name).does}.`;
    showRows();
  };

  const open = () => {
    if (!ready || dialog.open) return;
    // The game waits while the keys are chosen, and hears none of them.
    if (typeof velotaPage !== 'undefined' && velotaPage.hold) velotaPage.hold();
    Module._velota_web_choosing_keys(1);
    hint.textContent = restingHint;
    showRows();
    dialog.showModal();
    list.querySelector('button').focus();
  };
  const closed = () => {
    stopChoosing();
    Module._velota_web_choosing_keys(0);
    button.focus();
  };

  button.addEventListener('click', open);
  dialog.querySelector('#keys-close').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', closed);
  dialog.addEventListener('cancel', (event) => {
    // Escape while a key is awaited leaves the action as it was.
    if (choosing) {
      event.preventDefault();
      stopChoosing();
      hint.textContent = restingHint;
      showRows();
    }
  });
  dialog.querySelector('#keys-reset').addEventListener('click', () => {
    stopChoosing();
    use({});
    hint.textContent = 'Every action has its own keys again.';
    showRows();
  });

  // First of the page's key handlers: while the dialog is open its keys are
  // its own, neither the game's nor the page's pause's; the dialog's
  // buttons still take Tab, Enter and Space as ever.
  window.addEventListener('keydown', (event) => {
    if (!dialog.open) return;
    event.stopImmediatePropagation();
    if (!choosing || event.repeat) return;
    if (event.code === 'Escape') return; // the dialog's cancel
    event.preventDefault();
    // Ctrl+W and the like are the browser's, whatever the letter.
    const combined = (event.ctrlKey || event.metaKey || event.altKey) && !modifiers.has(event.code);
    const refused = combined ? 'the browser\'s' : browserKeys[event.code];
    const name = `${event.ctrlKey ? 'Ctrl+' : ''}${event.metaKey ? 'Meta+' : ''}` +
        `${event.altKey && combined ? 'Alt+' : ''}${keyWords(event.code)}`;
    if (refused) {
      hint.textContent = `${name} is kept: it is ${refused}. Choose another key.`;
    } else {
      give('key', event.code);
    }
  }, true);
  window.addEventListener('keyup', (event) => {
    if (dialog.open) event.stopImmediatePropagation();
  }, true);
  // Neither a tap in the dialog nor one on its button starts the game or
  // ends the page's pause.
  window.addEventListener('pointerdown', (event) => {
    if (dialog.open || event.target === button) event.stopImmediatePropagation();
  }, true);

  return {
    // The game's table is there: the actions, and the keys kept last time.
    ready: () => {
      actions = keysText(2).trim().split('\n').map((line) => {
        const at = line.indexOf(':');
        return {name: line.slice(0, at), does: line.slice(at + 1).trim()};
      });
      for (const action of actions) {
        const item = document.createElement('li');
        const row = document.createElement('button');
        row.type = 'button';
        row.dataset.action = action.name;
        row.addEventListener('click', () => choose(action.name));
        item.appendChild(row);
        list.appendChild(item);
      }
      let kept = '';
      try {
        kept = (storage && storage.getItem(storageName)) || '';
      } catch {
        // refused
      }
      use(parse(kept));
      ready = true;
      button.disabled = false;
      coverLine();
    },
    lines: () => text(map),
    open,
  };
})();
