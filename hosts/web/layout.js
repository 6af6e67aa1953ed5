// Where the page puts the picture and its controls, so that no control ever
// lies over the picture: a pure function of the window's size (CSS pixels)
// and whether the touch controls are shown. Upright, the picture takes the
// full width at the top and the controls the space below; lying down, the
// controls take the side bars, widened (the picture shrunk) where they are
// too narrow. Without touch, the page's few buttons go into a bar beside or
// below the picture if one is wide enough, else they lie over the
// picture's corner and show only while the pointer moves.
//
// On the cover and the end screen (`panel`) the page's buttons go in a row
// along the bottom edge, with room for one more, and the panel's words and
// buttons take the rest of the window above them.
//
// velotaLayout(width, height, touch, panel) -> {picture, controls, floating, free, panel}
//   picture: {x, y, w, h}, the area the picture is fitted into (4:3);
//   controls: {name: {x, y, w, h}} for the buttons to show;
//   floating: the buttons lie over the picture and hide while it plays;
//   free: the largest box beside the picture that no control lies in, for
//         the page's notes and its "Paused" mark;
//   panel: the box of the cover's or the end screen's own content.
'use strict';

const velotaLayout = (() => {
  const touchNames = ['left', 'right', 'jump', 'throw', 'pause', 'space'];
  const toolNames = ['sharp', 'mute', 'fullscreen', 'keys'];
  const tools = toolNames.length;
  const clamp = (value, low, high) => Math.max(low, Math.min(high, value));
  const box = (x, y, w, h) => ({x: Math.round(x), y: Math.round(y), w: Math.round(w), h: Math.round(h)});

  // The largest 4:3 box inside (x, y, w, h), centred.
  const fit = (x, y, w, h) => {
    const pw = Math.min(w, (h * 4) / 3);
    const ph = (pw * 3) / 4;
    return box(x + (w - pw) / 2, y + (h - ph) / 2, pw, ph);
  };

  // The bands across a bar beside the picture that no control lies in.
  const bandsBetween = (bar, controls) => {
    const across = Object.values(controls)
        .filter((c) => c.x < bar.x + bar.w && bar.x < c.x + c.w && c.y < bar.y + bar.h && bar.y < c.y + c.h)
        .sort((a, b) => a.y - b.y);
    const bands = [];
    let top = bar.y;
    for (const c of across) {
      if (c.y > top) bands.push(box(bar.x, top, bar.w, c.y - top));
      top = Math.max(top, c.y + c.h);
    }
    if (bar.y + bar.h > top) bands.push(box(bar.x, top, bar.w, bar.y + bar.h - top));
    return bands;
  };

  const largestFree = (width, height, picture, controls = {}) => {
    const bars = [
      box(0, 0, width, picture.y), box(0, picture.y + picture.h, width, height - picture.y - picture.h),
      box(0, 0, picture.x, height), box(picture.x + picture.w, 0, width - picture.x - picture.w, height),
    ];
    const boxes = bars.flatMap((bar) => bandsBetween(bar, controls));
    // Wide boxes first: a line of text reads best across.
    const worth = (b) => (b.h >= 24 ? b.w * Math.min(b.h, 60) : 0);
    return boxes.reduce((best, b) => (worth(b) > worth(best) ? b : best), box(0, 0, 0, 0));
  };

  const desktop = (width, height) => {
    const picture = fit(0, 0, width, height);
    const controls = {};
    const gap = 8;
    const w = Math.min(112, Math.floor((width - (tools + 1) * gap) / tools));
    const h = 36;
    const side = width - picture.x - picture.w;
    const below = height - picture.y - picture.h;
    let floating = false;
    if (side >= w + 2 * gap) {
      toolNames.forEach((name, i) => {
        controls[name] = box(width - gap - w, gap + i * (h + gap), w, h);
      });
    } else if (below >= h + 2 * gap) {
      toolNames.forEach((name, i) => {
        controls[name] = box(width - (tools - i) * (w + gap), height - gap - h, w, h);
      });
    } else {
      // Over the picture's top left corner, where the game shows no
      // figures (its level is at the top right).
      floating = true;
      toolNames.forEach((name, i) => {
        controls[name] = box(gap + i * (w + gap), gap, w, h);
      });
    }
    return {picture, controls, floating, free: largestFree(width, height, picture, floating ? {} : controls)};
  };

  const upright = (width, height) => {
    const gap = clamp(Math.round(width / 40), 8, 16);
    // Four across: Left, Right, then Throw and Jump, a wider gap between.
    const size = clamp(Math.floor((width - 6 * gap) / 4), 48, clamp(Math.round(height / 9), 48, 120));
    const toolH = 48;
    const needed = size * 2 + toolH + 4 * gap;
    let picture = box(0, 0, width, (width * 3) / 4);
    if (height - picture.h < needed) picture = fit(0, 0, width, height - needed);
    const top = picture.y + picture.h;
    const controls = {};
    const actionY = height - gap - size;
    controls.left = box(gap, actionY, size, size);
    controls.right = box(2 * gap + size, actionY, size, size);
    controls.jump = box(width - gap - size, actionY, size, size);
    controls.throw = box(width - 2 * (gap + size), actionY, size, size);
    const middleY = top + gap + toolH + (actionY - top - gap - toolH - size) / 2;
    controls.pause = box(width / 2 - gap / 2 - size, middleY, size, size);
    controls.space = box(width / 2 + gap / 2, middleY, size, size);
    const toolW = Math.min(112, Math.floor((width - (tools + 1) * gap) / tools));
    toolNames.forEach((name, i) => {
      controls[name] = box(width / 2 - (tools * toolW + (tools - 1) * gap) / 2 + i * (toolW + gap), top + gap, toolW, toolH);
    });
    return {picture, controls, floating: false, free: largestFree(width, height, picture, controls)};
  };

  // One side bar's buttons, packed from its bottom in rows of `columns`.
  const packBar = (controls, names, x, barW, height, size, gap, columns) => {
    names.forEach((name, i) => {
      const row = Math.floor(i / columns);
      const column = i % columns;
      const rowW = columns * size + (columns - 1) * gap;
      controls[name] = box(x + (barW - rowW) / 2 + column * (size + gap),
                           height - gap - (row + 1) * size - row * gap, size, size);
    });
  };

  const lying = (width, height) => {
    const gap = clamp(Math.round(height / 40), 6, 16);
    // (No room for Keys here: a phone on its side plays by touch.)
    const leftNames = ['left', 'right', 'pause', 'sharp'];
    const rightNames = ['throw', 'jump', 'space', 'mute', 'fullscreen'];
    const rows = (columns) => Math.ceil(rightNames.length / columns);
    const fits = (columns) => Math.floor((height - (rows(columns) + 1) * gap) / rows(columns));
    let size = clamp(Math.round(height / 6), 48, 96);
    const natural = (width - (height * 4) / 3) / 2;
    let columns = 2;
    if (natural < 2 * size + 3 * gap) {
      // One column, if it fits the height; two otherwise.
      const single = Math.min(size, fits(1));
      if (single >= 48) {
        columns = 1;
        size = single;
      }
    }
    size = Math.min(size, fits(columns));
    const barW = Math.max(natural, columns * size + (columns + 1) * gap);
    const picture = fit(barW, 0, width - 2 * barW, height);
    const controls = {};
    packBar(controls, leftNames, 0, barW, height, size, gap, columns);
    packBar(controls, rightNames, width - barW, barW, height, size, gap, columns);
    return {picture, controls, floating: false, free: largestFree(width, height, picture, controls)};
  };

  // The cover's and the end screen's buttons: a row along the bottom; the
  // panel above it.
  const panelSlots = toolNames.length;
  const withPanel = (played, width, height) => {
    const gap = 8;
    const h = 48;
    const w = Math.min(140, Math.floor((width - (panelSlots + 1) * gap) / panelSlots));
    const rowW = toolNames.length * w + (toolNames.length - 1) * gap;
    const controls = {};
    toolNames.forEach((name, i) => {
      controls[name] = box((width - rowW) / 2 + i * (w + gap), height - gap - h, w, h);
    });
    return {picture: played.picture, controls, floating: false, free: box(0, 0, 0, 0),
            panel: box(0, 0, width, height - h - 2 * gap)};
  };

  const layout = (width, height, touch, panel = false) => {
    const played = !touch ? desktop(width, height)
                          : height >= width ? upright(width, height) : lying(width, height);
    return panel ? withPanel(played, width, height) : {...played, panel: box(0, 0, width, height)};
  };
  layout.touchNames = touchNames;
  layout.toolNames = toolNames;
  return layout;
})();

if (typeof module !== 'undefined') module.exports = {velotaLayout};
