// The page side of the browser backend (web_backend.cpp): the windows' canvases sized to the
// screen, the menu bar, the pointer (mouse, touch, pen), small screens, leaving the page, the
// script file in the page's storage, and the sleep that gives the thread back to the browser while
// the program waits.
//
// Everything the page reports only queues a message (Module._veldo_web_post, _veldo_web_pointer)
// and wakes a program that sleeps; none of it calls into the kit's logic.

mergeInto(LibraryManager.library, {
  $VeldoWeb__deps: ['$FS', '$PATH'],
  $VeldoWeb: {
    // Window id -> {fixed, panel, canvas, width, height (the client size), surface and context
    // (what the canvas shows), source (the graphics window's picture), scale (device pixels per
    // picture pixel), image and imageAt (the view of the program's memory last shown, and where
    // it starts)}.
    windows: {},
    // The function that ends the current sleep, while the program sleeps.
    sleeper: null,
    // The menu bar's model, what is open (the bar entry's index, or -1) and the highlighted entry.
    menuWindow: 0,
    menuModel: [],
    openMenu: -1,
    highlight: -1,
    // The script file: its path in the program's file system, its key in the page's storage, and
    // the version of it that was last kept there.
    scriptPath: '',
    storageKey: '',
    keptStamp: null,
    scriptWatched: false,
    scriptTouched: true,
    ended: false,
    watchingReturn: false,
    zeroDelay: null,

    element: function(id) {
      return document.getElementById(id);
    },

    // Ends the program's sleep once the code that queued a message has returned: the program may
    // only be resumed with none of its own code on the stack.
    wakeSoon: function() {
      var sleeper = VeldoWeb.sleeper;
      if (sleeper) Promise.resolve().then(sleeper);
    },

    post: function(win, message, wparam, lparam) {
      if (VeldoWeb.ended) return;
      Module['_veldo_web_post'](win, message, wparam, lparam);
      VeldoWeb.wakeSoon();
    },

    // ---- The script file ----------------------------------------------------------------------

    // Scripts are kept in localStorage, one byte a character, so any file comes back byte for byte.
    // localStorage is synchronous: a page being left can still store the completed recording,
    // which an IndexedDB transaction started then is not sure to finish.
    bytesToString: function(bytes) {
      var parts = [];
      for (var i = 0; i < bytes.length; i += 8192)
        parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
      return parts.join('');
    },

    stringToBytes: function(text) {
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xFF;
      return bytes;
    },

    scriptStamp: function() {
      try {
        var stat = FS.stat(VeldoWeb.scriptPath);
        return stat.mtime.getTime() + ':' + stat.size;
      } catch (e) {
        return null;
      }
    },

    scriptBytes: function() {
      try {
        return FS.readFile(VeldoWeb.scriptPath);
      } catch (e) {
        return null;
      }
    },

    keepScript: function() {
      VeldoWeb.scriptTouched = false;
      var stamp = VeldoWeb.scriptStamp();
      if (stamp === null || stamp === VeldoWeb.keptStamp) return;
      var bytes = VeldoWeb.scriptBytes();
      if (bytes === null) return;
      try {
        localStorage.setItem(VeldoWeb.storageKey, VeldoWeb.bytesToString(bytes));
        VeldoWeb.keptStamp = stamp;
      } catch (e) {
        VeldoWeb.status('The script could not be kept in the page\'s storage: ' + e.message);
      }
    },

    // The program writes the script through the file system's calls, and each of them that may
    // change the file notes that it did: the script is kept only then. Looking the file up every
    // time the program gave the thread back (40 times a second while the game runs) took a
    // twentieth of the page's main thread, most of it the exception thrown while there is no
    // script yet. Where the calls are not found, the file is looked up every time.
    watchScript: function() {
      var names = ['open', 'write', 'truncate', 'unlink', 'rename', 'modeStringToFlags'];
      for (var i = 0; i < names.length; i++)
        if (typeof FS[names[i]] !== 'function') return;
      var script = function(path) {
        if (path && typeof path === 'object') path = FS.getPath(path);
        return typeof path === 'string' &&
               PATH.basename(path) === PATH.basename(VeldoWeb.scriptPath);
      };
      var watch = function(name, touches) {
        var call = FS[name];
        FS[name] = function() {
          if (touches.apply(null, arguments)) VeldoWeb.scriptTouched = true;
          return call.apply(this, arguments);
        };
      };
      // Opened for reading (the page's own look at the script, or a playback) it is left alone.
      watch('open', function(path, flags) {
        if (typeof flags === 'string') flags = FS.modeStringToFlags(flags);
        return (flags & (3 | 64 | 512)) !== 0 && script(path);  // write, create or truncate
      });
      watch('write', function(stream) { return !!stream && script(stream.path); });
      watch('truncate', script);
      watch('unlink', script);
      watch('rename', function(from, to) { return script(from) || script(to); });
      VeldoWeb.scriptWatched = true;
    },

    writeScript: function(bytes) {
      FS.writeFile(VeldoWeb.scriptPath, bytes);
      VeldoWeb.keptStamp = null;
      VeldoWeb.keepScript();
    },

    status: function(text) {
      var status = VeldoWeb.element('veldo-status');
      if (status) status.textContent = text;
    },

    downloadScript: function() {
      VeldoWeb.keepScript();
      var bytes = VeldoWeb.scriptBytes();
      if (bytes === null) {
        VeldoWeb.status('There is no VELDO.SCR yet: record one with Ctrl+R.');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
      link.download = 'VELDO.SCR';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    },

    loadScript: function(file) {
      file.arrayBuffer().then(function(buffer) {
        VeldoWeb.writeScript(new Uint8Array(buffer));
        VeldoWeb.status('Loaded ' + file.name + ' as VELDO.SCR (' + buffer.byteLength +
                        ' bytes): Playback Script (Ctrl+P) plays it.');
      });
    },

    // ---- The menu bar -------------------------------------------------------------------------

    // "&Run" as text with the letter after '&' underlined ("&&" is a plain '&'); the mnemonic
    // letter, lower-case, in `mnemonic`.
    labelNodes: function(text, into) {
      var mnemonic = '';
      var plain = '';
      for (var i = 0; i < text.length; i++) {
        var c = text[i];
        if (c === '&' && i + 1 < text.length) {
          i++;
          if (text[i] === '&') {
            plain += '&';
          } else {
            if (plain) into.appendChild(document.createTextNode(plain));
            plain = '';
            var underlined = document.createElement('u');
            underlined.textContent = text[i];
            into.appendChild(underlined);
            if (!mnemonic) mnemonic = text[i].toLowerCase();
          }
        } else {
          plain += c;
        }
      }
      if (plain) into.appendChild(document.createTextNode(plain));
      return mnemonic;
    },

    MF_GRAYED: 1,
    MF_CHECKED: 8,
    MF_POPUP: 0x10,
    MF_SEPARATOR: 0x800,

    chosenEntry: function(item) {
      return (item.flags & (VeldoWeb.MF_SEPARATOR | VeldoWeb.MF_GRAYED | VeldoWeb.MF_POPUP)) === 0;
    },

    buildMenuBar: function() {
      var bar = VeldoWeb.element('veldo-menubar');
      if (!bar) return;
      bar.textContent = '';
      VeldoWeb.menuModel.forEach(function(top, index) {
        var title = document.createElement('span');
        title.className = 'veldo-menu-title';
        title.setAttribute('role', 'menuitem');
        top.mnemonic = VeldoWeb.labelNodes(top.text, title);
        title.addEventListener('pointerdown', function(event) {
          event.preventDefault();
          event.stopPropagation();
          if (VeldoWeb.openMenu === index) VeldoWeb.closeMenu();
          else VeldoWeb.openPopup(index);
        });
        title.addEventListener('pointerenter', function() {
          if (VeldoWeb.openMenu >= 0 && VeldoWeb.openMenu !== index) VeldoWeb.openPopup(index);
        });
        bar.appendChild(title);
        if (!top.items) return;
        var popup = document.createElement('div');
        popup.className = 'veldo-popup';
        popup.setAttribute('role', 'menu');
        top.items.forEach(function(item, position) {
          var row = document.createElement('div');
          if (item.flags & VeldoWeb.MF_SEPARATOR) {
            row.className = 'veldo-separator';
            row.setAttribute('role', 'separator');
          } else {
            row.className = 'veldo-item';
            row.setAttribute('role', 'menuitemcheckbox');
            var check = document.createElement('span');
            check.className = 'veldo-check';
            var label = document.createElement('span');
            label.className = 'veldo-label';
            var tab = item.text.indexOf('\t');
            item.mnemonic = VeldoWeb.labelNodes(tab >= 0 ? item.text.slice(0, tab) : item.text, label);
            var shortcut = document.createElement('span');
            shortcut.className = 'veldo-shortcut';
            shortcut.textContent = tab >= 0 ? item.text.slice(tab + 1) : '';
            row.appendChild(check);
            row.appendChild(label);
            row.appendChild(shortcut);
            row.addEventListener('pointerdown', function(event) {
              event.preventDefault();
              event.stopPropagation();
            });
            row.addEventListener('pointerup', function(event) {
              event.stopPropagation();
              VeldoWeb.choose(index, position);
            });
            row.addEventListener('pointerenter', function() {
              VeldoWeb.setHighlight(position);
            });
          }
          item.row = row;
          popup.appendChild(row);
        });
        top.popup = popup;
        top.title = title;
        title.appendChild(popup);
      });
      VeldoWeb.showMenuState();
    },

    // Check marks, greyed entries, the open popup and the highlighted entry.
    showMenuState: function() {
      VeldoWeb.menuModel.forEach(function(top, index) {
        if (!top.title) return;
        var open = index === VeldoWeb.openMenu;
        top.title.classList.toggle('veldo-open', open);
        if (!top.items) return;
        top.popup.style.display = open ? 'block' : 'none';
        top.items.forEach(function(item, position) {
          if (item.flags & VeldoWeb.MF_SEPARATOR) return;
          var checked = (item.flags & VeldoWeb.MF_CHECKED) !== 0;
          var grayed = (item.flags & VeldoWeb.MF_GRAYED) !== 0;
          item.row.classList.toggle('veldo-checked', checked);
          item.row.classList.toggle('veldo-grayed', grayed);
          item.row.classList.toggle('veldo-highlight', open && position === VeldoWeb.highlight);
          item.row.setAttribute('aria-checked', checked ? 'true' : 'false');
          item.row.setAttribute('aria-disabled', grayed ? 'true' : 'false');
          item.row.firstChild.textContent = checked ? '\u2713' : '';
        });
      });
    },

    setMenu: function(win, model) {
      var open = VeldoWeb.openMenu;
      VeldoWeb.menuWindow = win;
      VeldoWeb.menuModel = model;
      if (open >= model.length) VeldoWeb.openMenu = -1;
      VeldoWeb.buildMenuBar();
    },

    openPopup: function(index) {
      VeldoWeb.openMenu = index;
      VeldoWeb.highlight = -1;
      VeldoWeb.showMenuState();
    },

    // The program goes on once the menu has closed.
    closeMenu: function() {
      if (VeldoWeb.openMenu < 0) return;
      VeldoWeb.openMenu = -1;
      VeldoWeb.highlight = -1;
      VeldoWeb.showMenuState();
      VeldoWeb.wakeSoon();
    },

    setHighlight: function(position) {
      VeldoWeb.highlight = position;
      VeldoWeb.showMenuState();
    },

    choose: function(index, position) {
      var item = VeldoWeb.menuModel[index].items[position];
      if (!VeldoWeb.chosenEntry(item)) return;
      VeldoWeb.closeMenu();
      VeldoWeb.post(VeldoWeb.menuWindow, 273 /* WM_COMMAND */, item.id, 0);
    },

    // The next entry that can be chosen, from `position` in steps of `step`, or -1.
    nextChoosable: function(items, position, step) {
      for (var n = 0; n < items.length; n++) {
        position = (position + step + items.length) % items.length;
        if (VeldoWeb.chosenEntry(items[position])) return position;
      }
      return -1;
    },

    // The keyboard, while the menu is open or about to open: Alt and the bar entry's mnemonic open
    // its popup; then the arrows move, Enter chooses, Escape closes and an entry's mnemonic
    // chooses it. Every key goes to the menu while it is open.
    onMenuKey: function(event) {
      if (VeldoWeb.ended) return;
      var model = VeldoWeb.menuModel;
      var letter = event.key.length === 1 ? event.key.toLowerCase() : '';
      if (VeldoWeb.openMenu < 0) {
        if (!event.altKey || !letter || event.ctrlKey) return;
        for (var i = 0; i < model.length; i++) {
          if (model[i].mnemonic === letter && model[i].items) {
            event.preventDefault();
            event.stopPropagation();
            VeldoWeb.openPopup(i);
            return;
          }
        }
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      if (event.type !== 'keydown') return;
      var items = model[VeldoWeb.openMenu].items;
      if (event.key === 'Escape') {
        VeldoWeb.closeMenu();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        var next = VeldoWeb.nextChoosable(items, VeldoWeb.highlight < 0 && event.key === 'ArrowDown' ?
                                          -1 : VeldoWeb.highlight, event.key === 'ArrowDown' ? 1 : -1);
        VeldoWeb.setHighlight(next);
      } else if (event.key === 'Enter' || event.key === ' ') {
        if (VeldoWeb.highlight >= 0) VeldoWeb.choose(VeldoWeb.openMenu, VeldoWeb.highlight);
      } else if (letter) {
        for (var p = 0; p < items.length; p++)
          if (items[p].mnemonic === letter && VeldoWeb.chosenEntry(items[p])) {
            VeldoWeb.choose(VeldoWeb.openMenu, p);
            return;
          }
      }
    },

    // ---- Windows and their pictures ----------------------------------------------------------

    // The page's device pixels per CSS pixel.
    ratio: function() {
      return window.devicePixelRatio || 1;
    },

    // The graphics window's picture as the program drew it, one pixel per canvas pixel, kept
    // apart when the page shows it at another scale: the canvas is drawn from it.
    makeSource: function(width, height) {
      var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height)
                                                          : document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      return {canvas: canvas,
              context: canvas.getContext('2d', {alpha: false, willReadFrequently: true})};
    },

    // The surface a canvas element shows, and its context. Where the browser offers a context
    // whose drawing may go to the screen apart from the rest of the page's ("desynchronized"),
    // each picture takes the shortest way to the compositor: in Chromium, 40 frames a second cost
    // about a fifth less that way than through a canvas handed to the compositor
    // (transferControlToOffscreen), which is the next best, and a third less than a plain canvas
    // (bench/web_bench.py measures the page).
    makeView: function(canvas) {
      if (VeldoWeb.offersDesynchronized()) {
        return {surface: canvas,
                context: canvas.getContext('2d', {alpha: false, desynchronized: true})};
      }
      var surface = canvas;
      if (typeof canvas.transferControlToOffscreen === 'function') {
        try {
          surface = canvas.transferControlToOffscreen();
        } catch (e) {
          surface = canvas;
        }
      }
      return {surface: surface, context: surface.getContext('2d', {alpha: false})};
    },

    // Whether the browser gives a canvas a desynchronized context when asked (one that does not
    // says so in the context's attributes), tried once on a canvas of its own.
    offersDesynchronized: function() {
      if (VeldoWeb.desynchronized === undefined) {
        try {
          var context = document.createElement('canvas').getContext('2d', {desynchronized: true});
          VeldoWeb.desynchronized = !!(context && typeof context.getContextAttributes === 'function' &&
                                       context.getContextAttributes().desynchronized);
        } catch (e) {
          VeldoWeb.desynchronized = false;
        }
      }
      return VeldoWeb.desynchronized;
    },

    // The room the page has for the graphics window's canvas, in CSS pixels: the page's width less
    // the body's padding and the panel's border, and the window's height less what lies above the
    // canvas (the caption, the menu bar) and the border and padding below it.
    room: function(w) {
      var px = function(value) { return parseFloat(value) || 0; };
      var body = getComputedStyle(document.body);
      var panel = getComputedStyle(w.panel);
      var page = document.documentElement;
      var width = page.clientWidth - px(body.paddingLeft) - px(body.paddingRight) -
                  px(panel.borderLeftWidth) - px(panel.borderRightWidth);
      var top = w.canvas.getBoundingClientRect().top + window.scrollY;
      var height = page.clientHeight - top - px(panel.borderBottomWidth) - px(body.paddingBottom);
      return {width: Math.max(0, width), height: Math.max(0, height)};
    },

    // The CSS size of a canvas holding at least `device` device pixels: the least whole number of
    // CSS pixels that is also a whole number of device pixels. Browsers snap a box to whole
    // pixels, some of them to whole CSS pixels (601 / 3 would become 200, and a column of the
    // picture would be lost), so a canvas of any other size is shown resampled.
    wholeCssSize: function(device, ratio) {
      var least = Math.ceil(device / ratio - 1e-6);
      for (var css = least; css < least + 16; css++)
        if (Math.abs(css * ratio - Math.round(css * ratio)) < 1e-6) return css;
      return least;
    },

    // Sizes the graphics window's canvas to the room it has, at the scale the kit's rule gives
    // (whole blocks of device pixels, smoothed only below 1:1): a drawing surface of device
    // pixels, shown at its CSS size pixel for pixel; the picture takes its top-left part, and the
    // few device pixels that make its size whole in CSS pixels show the panel's background.
    // Resizing the surface clears it, so the picture is kept and shown again.
    fitWindow: function(win) {
      var w = VeldoWeb.windows[win];
      if (!w || !w.fixed || w.panel.hidden || VeldoWeb.ended) return;
      var ratio = VeldoWeb.ratio();
      w.canvas.style.margin = '0';
      var room = VeldoWeb.room(w);
      var scale, cssWidth, cssHeight;
      // Rounding up to whole CSS pixels may take a little more room than the rule had.
      for (var tries = 0; tries < 3; tries++) {
        scale = Module['_veldo_web_fit'](win, room.width * ratio, room.height * ratio);
        cssWidth = VeldoWeb.wholeCssSize(Math.round(w.width * scale), ratio);
        cssHeight = VeldoWeb.wholeCssSize(Math.round(w.height * scale), ratio);
        var over = Math.max(cssWidth - room.width, cssHeight - room.height);
        if (over <= 0 || scale <= 1) break;
        room = {width: room.width - over, height: room.height - over};
      }
      var width = Math.round(cssWidth * ratio);
      var height = Math.round(cssHeight * ratio);
      if (w.surface.width !== width || w.surface.height !== height || w.scale !== scale) {
        var shown = VeldoWeb.picture();
        w.surface.width = width;
        w.surface.height = height;
        w.scale = scale;
        var context = w.context;
        context.fillStyle = getComputedStyle(w.panel).backgroundColor;
        context.fillRect(0, 0, width, height);
        if (shown) VeldoWeb.show(w, shown);
      }
      w.canvas.style.width = cssWidth + 'px';
      w.canvas.style.height = cssHeight + 'px';
      VeldoWeb.placeCanvas(w, ratio);
    },

    // Puts the canvas's top-left corner on a whole device pixel as well (at a ratio of 2.5 a CSS
    // pixel's edge may fall on half a device pixel): a margin of a CSS pixel or so moves it there.
    placeCanvas: function(w, ratio) {
      var rect = w.canvas.getBoundingClientRect();
      var left = rect.left + window.scrollX;
      var top = rect.top + window.scrollY;
      w.canvas.style.marginLeft = VeldoWeb.wholeCssSize(left * ratio, ratio) - left + 'px';
      w.canvas.style.marginTop = VeldoWeb.wholeCssSize(top * ratio, ratio) - top + 'px';
    },

    // Shows a picture of the graphics window, or its part `rect` ({x, y, width, height}, in picture
    // pixels) where only that changed. At 1:1 it goes straight onto the canvas; at any other scale
    // it is kept apart and the canvas drawn from it, each picture pixel a block of whole device
    // pixels, or shrunk with the browser's best smoothing where even 1:1 does not fit (the whole
    // picture then, since smoothing blends a pixel with its neighbours).
    show: function(w, image, rect) {
      rect = rect || {x: 0, y: 0, width: image.width, height: image.height};
      if (w.scale === 1) {
        w.source = null;
        w.context.putImageData(image, 0, 0, rect.x, rect.y, rect.width, rect.height);
        return;
      }
      if (!w.source) w.source = VeldoWeb.makeSource(w.width, w.height);
      w.source.context.putImageData(image, 0, 0, rect.x, rect.y, rect.width, rect.height);
      var context = w.context;
      context.imageSmoothingEnabled = w.scale < 1;
      context.imageSmoothingQuality = 'high';
      if (w.scale < 1) {
        context.drawImage(w.source.canvas, 0, 0, Math.round(w.width * w.scale),
                          Math.round(w.height * w.scale));
        return;
      }
      context.drawImage(w.source.canvas, rect.x, rect.y, rect.width, rect.height,
                        rect.x * w.scale, rect.y * w.scale, rect.width * w.scale,
                        rect.height * w.scale);
    },

    // A picture the program drew, handed over as R, G, B, A bytes, of which the part from (left,
    // top) to (right, bottom) changed since the last. The log window's is drawn at the display's
    // scale already: its canvas shows it pixel for pixel over the window's CSS size.
    showPicture: function(win, rgba, width, height, left, top, right, bottom) {
      var w = VeldoWeb.windows[win];
      if (!w) return;
      // One view of the program's memory serves picture after picture: making a new one for each
      // took a third as long as putting its pixels on the canvas. Another is made when the memory
      // has grown (its buffer is then a new one) or the picture moved or changed size.
      var image = w.image;
      if (!image || image.data.buffer !== HEAPU8.buffer || w.imageAt !== rgba ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                              width, height);
        w.image = image;
        w.imageAt = rgba;
      }
      var rect = {x: left, y: top, width: right - left, height: bottom - top};
      if (w.fixed) {
        VeldoWeb.show(w, image, rect);
        return;
      }
      if (w.surface.width !== width || w.surface.height !== height) {
        w.surface.width = width;
        w.surface.height = height;
        rect = {x: 0, y: 0, width: width, height: height};
      }
      w.context.putImageData(image, 0, 0, rect.x, rect.y, rect.width, rect.height);
    },

    // A browser may drop a canvas's pixels to free memory, and hand back a blank one: the kit then
    // shows the next picture whole.
    watchCanvasLoss: function(win, surface) {
      if (typeof surface.addEventListener !== 'function') return;
      surface.addEventListener('contextrestored', function() {
        var w = VeldoWeb.windows[win];
        if (w && w.fixed) w.source = null;
        Module['_veldo_web_canvas_lost'](win);
        VeldoWeb.wakeSoon();
      });
    },

    // The graphics window's picture as the page last received it, for tests and for showing it
    // again at a new scale: an ImageData of the client area's pixels, or null.
    picture: function() {
      for (var win in VeldoWeb.windows) {
        var w = VeldoWeb.windows[win];
        if (!w.fixed) continue;
        if (w.source) return w.source.context.getImageData(0, 0, w.width, w.height);
        if (w.scale === 1) return w.context.getImageData(0, 0, w.width, w.height);
        return null;
      }
      return null;
    },

    // The window was resized, the phone turned or the page zoomed: every canvas is sized anew,
    // and a new device pixel ratio has the log drawn again at the new scale.
    relayout: function() {
      if (VeldoWeb.ended) return;
      if (VeldoWeb.layoutRatio !== VeldoWeb.ratio()) {
        VeldoWeb.layoutRatio = VeldoWeb.ratio();
        Module['_veldo_web_display_changed']();
        VeldoWeb.wakeSoon();
      }
      for (var win in VeldoWeb.windows) {
        var w = VeldoWeb.windows[win];
        if (w.fixed) VeldoWeb.fitWindow(win);
        else VeldoWeb.sizeLogCanvas(w);
      }
    },

    // The log window's canvas is as large as the window in CSS pixels, whatever its picture's scale.
    sizeLogCanvas: function(w) {
      w.canvas.style.width = w.width + 'px';
      w.canvas.style.height = w.height + 'px';
    },

    // A change of the device pixel ratio fires no resize when the page's size in CSS pixels stays
    // the same (a window moved to another screen): a media query on the current ratio tells.
    watchRatio: function() {
      if (!window.matchMedia) return;
      var query = window.matchMedia('(resolution: ' + VeldoWeb.ratio() + 'dppx)');
      var changed = function() {
        query.removeEventListener('change', changed);
        VeldoWeb.relayout();
        VeldoWeb.watchRatio();
      };
      query.addEventListener('change', changed);
    },

    // ---- The pointer: the mouse, a finger or a pen on the graphics window's canvas -------------

    // A finger resting this long on the canvas, moving less than this many CSS pixels, also gives
    // a right click (after the left click its touch gave at once); the kit passes it on only to a
    // program that asked for the other buttons.
    LONG_PRESS_MS: 500,
    LONG_PRESS_SLOP: 10,

    // The MK_* flags: the buttons held and the Shift and Ctrl keys.
    mouseFlags: function(event) {
      var flags = 0;
      if (event.buttons & 1) flags |= 1;
      if (event.buttons & 2) flags |= 2;
      if (event.buttons & 4) flags |= 16;
      if (event.shiftKey) flags |= 4;
      if (event.ctrlKey) flags |= 8;
      return flags;
    },

    // Queues a pointer message with where the pointer is, in device pixels of the canvas's
    // drawing surface; the kit finds the picture pixel under it.
    postPointer: function(win, message, flags, event) {
      var w = VeldoWeb.windows[win];
      if (!w || VeldoWeb.ended) return;
      var rect = w.canvas.getBoundingClientRect();
      var x = (event.clientX - rect.left) * w.surface.width / (rect.width || 1);
      var y = (event.clientY - rect.top) * w.surface.height / (rect.height || 1);
      Module['_veldo_web_pointer'](win, message, flags, x, y);
      VeldoWeb.wakeSoon();
    },

    // A button's press: WM_LBUTTONDOWN, WM_MBUTTONDOWN or WM_RBUTTONDOWN with its MK_ flag.
    postPress: function(win, button, event) {
      var message = [513, 519, 516][button];
      var pressed = [1, 16, 2][button];
      if (message) VeldoWeb.postPointer(win, message, VeldoWeb.mouseFlags(event) | pressed, event);
    },

    // Pointer events, for the mouse as for touch: a finger or a pen touching the canvas is a left
    // click at once. The canvas lets the browser do nothing with a touch (touch-action: none): no
    // scrolling, no zoom, no selection, and so no wait to tell a tap from a double tap. A drag is
    // motion, for a program that asked for it.
    watchPointer: function(win, canvas) {
      // The finger that may become a long press: its pointer, where it went down, its timer.
      var held = null;
      var forget = function() {
        if (held) clearTimeout(held.timer);
        held = null;
      };
      canvas.addEventListener('pointerdown', function(event) {
        if (VeldoWeb.openMenu >= 0) return;
        event.preventDefault();
        if (event.pointerType === 'mouse') {
          VeldoWeb.postPress(win, event.button, event);
          return;
        }
        VeldoWeb.postPress(win, 0, event);
        forget();
        if (!event.isPrimary) return;
        held = {id: event.pointerId, x: event.clientX, y: event.clientY};
        held.timer = setTimeout(function() {
          forget();
          VeldoWeb.postPress(win, 2, event);
        }, VeldoWeb.LONG_PRESS_MS);
      });
      canvas.addEventListener('pointermove', function(event) {
        if (VeldoWeb.openMenu >= 0) return;
        if (held && held.id === event.pointerId &&
            Math.hypot(event.clientX - held.x, event.clientY - held.y) > VeldoWeb.LONG_PRESS_SLOP)
          forget();
        // Another button of the mouse pressed while one is held comes as a move that changed a
        // button.
        var BUTTON_BITS = [1, 4, 2];
        if (event.pointerType === 'mouse' && event.button >= 0) {
          if (event.buttons & BUTTON_BITS[event.button]) VeldoWeb.postPress(win, event.button, event);
          return;
        }
        if (!event.isPrimary) return;
        VeldoWeb.postPointer(win, 512 /* WM_MOUSEMOVE */, VeldoWeb.mouseFlags(event), event);
      });
      var lifted = function(event) {
        if (held && held.id === event.pointerId) forget();
      };
      canvas.addEventListener('pointerup', lifted);
      canvas.addEventListener('pointercancel', lifted);
      canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    },

    // ---- Small screens ----------------------------------------------------------------------

    // On a phone, either way round, the log panel starts folded, leaving the screen to the game;
    // a tap on its caption opens and folds it.
    SMALL_SCREEN: '(max-width: 640px), (max-height: 500px)',

    watchLogFold: function() {
      var panel = VeldoWeb.element('veldo-log-window');
      var caption = panel && panel.querySelector('.veldo-caption');
      if (!caption) return;
      var fold = function(folded) {
        panel.classList.toggle('veldo-folded', folded);
        caption.setAttribute('aria-expanded', folded ? 'false' : 'true');
      };
      fold(!!(window.matchMedia && window.matchMedia(VeldoWeb.SMALL_SCREEN).matches));
      caption.addEventListener('click', function() {
        fold(!panel.classList.contains('veldo-folded'));
      });
    },

    // The program's main() returned after it had slept: Asyncify hands its status here, and the
    // runtime ends as it would have for a main() that never slept (atexit handlers, stdio).
    programReturned: function(status) {
      VeldoWeb.onExit();
      try {
        exit(status);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    },

    // The program has ended: nothing is queued any more, and the page says so.
    onExit: function() {
      if (VeldoWeb.ended) return;
      VeldoWeb.keepScript();
      VeldoWeb.ended = true;
      VeldoWeb.closeMenu();
      document.body.classList.add('veldo-ended');
      VeldoWeb.status('The program has ended. Reload the page to start it again.');
    },
  },

  veldo_web_start__deps: ['$VeldoWeb', '$FS'],
  veldo_web_start: function() {
    var graphics = VeldoWeb.element('veldo-graphics');
    if (!graphics) return 0;
    // The script lives in the program's working directory, and in the page's storage under the
    // page's own folder: each program keeps its VELDO.SCR, as each directory does on a desktop.
    VeldoWeb.scriptPath = FS.cwd().replace(/\/$/, '') + '/VELDO.SCR';
    VeldoWeb.storageKey = 'veldo:' + location.pathname.replace(/[^\/]*$/, '') + 'VELDO.SCR';
    VeldoWeb.watchScript();
    var kept = null;
    try {
      kept = localStorage.getItem(VeldoWeb.storageKey);
    } catch (e) {
      VeldoWeb.status('The page\'s storage cannot be used: scripts last until the page is left.');
    }
    if (kept !== null) {
      FS.writeFile(VeldoWeb.scriptPath, VeldoWeb.stringToBytes(kept));
      VeldoWeb.keptStamp = VeldoWeb.scriptStamp();
    }
    var channel = new MessageChannel();
    channel.port1.onmessage = function() {
      if (VeldoWeb.zeroDelay) VeldoWeb.zeroDelay();
    };
    VeldoWeb.zeroDelay = null;
    VeldoWeb.channel = channel;

    window.addEventListener('keydown', VeldoWeb.onMenuKey, true);
    window.addEventListener('keyup', VeldoWeb.onMenuKey, true);
    document.addEventListener('pointerdown', function() { VeldoWeb.closeMenu(); });
    VeldoWeb.layoutRatio = VeldoWeb.ratio();
    window.addEventListener('resize', VeldoWeb.relayout);
    VeldoWeb.watchRatio();
    VeldoWeb.watchLogFold();
    Module['veldoPicture'] = VeldoWeb.picture;
    window.addEventListener('pagehide', function() {
      if (VeldoWeb.ended) return;
      Module['_veldo_web_leave']();
      VeldoWeb.keepScript();
    });
    var download = VeldoWeb.element('veldo-download');
    if (download) download.addEventListener('click', VeldoWeb.downloadScript);
    var load = VeldoWeb.element('veldo-load');
    if (load)
      load.addEventListener('change', function() {
        if (load.files.length > 0) VeldoWeb.loadScript(load.files[0]);
        load.value = '';
      });
    var exit = Module['onExit'];
    Module['onExit'] = function(status) {
      VeldoWeb.onExit();
      if (exit) exit(status);
    };
    return 1;
  },

  veldo_web_window_created__deps: ['$VeldoWeb'],
  veldo_web_window_created: function(win, fixed, title, width, height) {
    // The fixed window is the page's graphics panel; a sizeable one is the log panel.
    var panel = VeldoWeb.element(fixed ? 'veldo-graphics' : 'veldo-log-window');
    var canvas = VeldoWeb.element(fixed ? 'canvas' : 'veldo-log');
    if (!panel || !canvas || VeldoWeb.windows[win]) return;
    var caption = panel.querySelector('.veldo-caption');
    if (caption) caption.textContent = UTF8ToString(title);
    var w = {fixed: fixed, panel: panel, canvas: canvas, width: width, height: height, scale: 1};
    if (fixed) {
      w.source = null;
      var view = VeldoWeb.makeView(canvas);
      w.surface = view.surface;
      w.context = view.context;
      w.surface.width = width;
      w.surface.height = height;
      VeldoWeb.watchPointer(win, canvas);
    } else {
      canvas.width = width;
      canvas.height = height;
      w.surface = canvas;
      w.context = canvas.getContext('2d', {alpha: false});
      VeldoWeb.sizeLogCanvas(w);
    }
    VeldoWeb.watchCanvasLoss(win, w.surface);
    VeldoWeb.windows[win] = w;
  },

  veldo_web_display_scale__deps: ['$VeldoWeb'],
  veldo_web_display_scale: function() {
    return Math.max(1, Math.ceil(VeldoWeb.ratio() - 1e-6));
  },

  veldo_web_window_shown__deps: ['$VeldoWeb'],
  veldo_web_window_shown: function(win, visible) {
    var w = VeldoWeb.windows[win];
    if (!w) return;
    w.panel.hidden = !visible;
    if (visible) VeldoWeb.fitWindow(win);
  },

  veldo_web_window_destroyed__deps: ['$VeldoWeb'],
  veldo_web_window_destroyed: function(win) {
    var w = VeldoWeb.windows[win];
    if (!w) return;
    w.panel.hidden = true;
    delete VeldoWeb.windows[win];
  },

  veldo_web_set_menu__deps: ['$VeldoWeb'],
  veldo_web_set_menu: function(win, model) {
    VeldoWeb.setMenu(win, JSON.parse(UTF8ToString(model)));
  },

  veldo_web_show_picture__deps: ['$VeldoWeb'],
  veldo_web_show_picture: function(win, rgba, width, height, left, top, right, bottom) {
    VeldoWeb.showPicture(win, rgba, width, height, left, top, right, bottom);
  },

  veldo_web_menu_open__deps: ['$VeldoWeb'],
  veldo_web_menu_open: function() {
    return VeldoWeb.openMenu >= 0 ? 1 : 0;
  },

  veldo_web_wake__deps: ['$VeldoWeb'],
  veldo_web_wake: function() {
    VeldoWeb.wakeSoon();
  },

  veldo_web_keep_script__deps: ['$VeldoWeb'],
  veldo_web_keep_script: function() {
    if (VeldoWeb.scriptTouched || !VeldoWeb.scriptWatched) VeldoWeb.keepScript();
  },

  veldo_web_sleep__deps: ['$VeldoWeb', '$Asyncify'],
  veldo_web_sleep: function(until) {
    if (!VeldoWeb.watchingReturn) {
      // Once the first sleep has unwound main(), its eventual return is awaited.
      VeldoWeb.watchingReturn = true;
      Promise.resolve().then(function() {
        Asyncify.whenDone().then(VeldoWeb.programReturned);
      });
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var timer = null;
      var done = false;
      var finish = function() {
        if (done) return;
        done = true;
        if (timer !== null) clearTimeout(timer);
        VeldoWeb.sleeper = null;
        VeldoWeb.zeroDelay = null;
        wakeUp();
      };
      VeldoWeb.sleeper = finish;
      if (until < 0) return;
      var delay = until - performance.now();
      if (delay > 0) {
        // A timeout takes whole milliseconds and drops the fraction: 24.6 would wake the program
        // 0.6 ms early, to sleep again for the rest, which the browser stretches to 4 ms once
        // timeouts nest. Rounded up, a tick costs one wake-up and comes within a millisecond.
        timer = setTimeout(finish, Math.ceil(delay));
      } else {
        // A turn for the browser and nothing more: a message comes back sooner than a zero
        // timeout, which the browser stretches to 4 ms once timeouts nest.
        VeldoWeb.zeroDelay = finish;
        VeldoWeb.channel.port2.postMessage(0);
      }
    });
  },
});
