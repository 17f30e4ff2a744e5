// The page side of the sound output (web_sound.cpp): a Web Audio context started at the user's
// first click or key on the page, as browsers require, and an audio node that pulls the kit's
// mixed stream (44,100 frames a second, 16-bit stereo) block by block.

mergeInto(LibraryManager.library, {
  $VeldoSound__deps: ['$VeldoWeb'],
  $VeldoSound: {
    // Frames the audio node asks for at a time: about 46 ms, so that the program's own turns on
    // the page's only thread (the backend gives the browser one at least every 50 ms) do not make
    // the sound stutter.
    BLOCK_FRAMES: 2048,
    NOTE: 'Sound starts at the first click or key on the page.',
    wanted: false,
    context: null,
    node: null,
    failed: false,

    contextClass: function() {
      return window.AudioContext || window.webkitAudioContext || null;
    },

    // The first click or key: the moment a browser lets the page start its sound. The canvas takes
    // the mouse's pointerdown for itself (its default action, the mousedown that would follow, is
    // cancelled), so that one counts too; a finger counts when it is lifted (touchend), as
    // browsers have it.
    start: function(event) {
      if (!VeldoSound.wanted || VeldoSound.context || VeldoSound.failed) return;
      if (event && event.type === 'pointerdown' && event.pointerType !== 'mouse') return;
      var Context = VeldoSound.contextClass();
      try {
        var context = new Context({sampleRate: 44100});
        var node = context.createScriptProcessor(VeldoSound.BLOCK_FRAMES, 0, 2);
        node.onaudioprocess = VeldoSound.fill;
        node.connect(context.destination);
        VeldoSound.context = context;
        VeldoSound.node = node;
        if (context.state !== 'running') context.resume();
        VeldoSound.stopListening();
        var status = VeldoWeb.element('veldo-status');
        if (status && status.textContent === VeldoSound.NOTE) VeldoWeb.status('');
      } catch (e) {
        VeldoSound.failed = true;
        VeldoWeb.status('The page cannot play sound: ' + e.message);
      }
    },

    fill: function(event) {
      var left = event.outputBuffer.getChannelData(0);
      var right = event.outputBuffer.getChannelData(1);
      var count = left.length;
      if (VeldoWeb.ended || !VeldoSound.context) {
        left.fill(0);
        right.fill(0);
        return;
      }
      var at = Module['_veldo_web_render_sound'](count) >> 1;
      for (var i = 0; i < count; i++) {
        left[i] = HEAP16[at + 2 * i] / 32768;
        right[i] = HEAP16[at + 2 * i + 1] / 32768;
      }
    },

    listen: function() {
      window.addEventListener('pointerdown', VeldoSound.start, true);
      window.addEventListener('mousedown', VeldoSound.start, true);
      window.addEventListener('keydown', VeldoSound.start, true);
      window.addEventListener('touchend', VeldoSound.start, true);
    },

    stopListening: function() {
      window.removeEventListener('pointerdown', VeldoSound.start, true);
      window.removeEventListener('mousedown', VeldoSound.start, true);
      window.removeEventListener('keydown', VeldoSound.start, true);
      window.removeEventListener('touchend', VeldoSound.start, true);
    },
  },

  veldo_web_sound_open__deps: ['$VeldoSound', '$VeldoWeb'],
  veldo_web_sound_open: function() {
    if (!VeldoSound.contextClass()) return 0;
    VeldoSound.wanted = true;
    if (!VeldoSound.context) {
      VeldoSound.listen();
      VeldoWeb.status(VeldoSound.NOTE);
    }
    return 1;
  },

  // 0 playing, 1 waiting for the first click or key, 2 lost.
  veldo_web_sound_state__deps: ['$VeldoSound'],
  veldo_web_sound_state: function() {
    if (VeldoSound.failed) return 2;
    var context = VeldoSound.context;
    if (!context) return 1;
    if (context.state === 'closed') return 2;
    return context.state === 'running' ? 0 : 1;
  },

  veldo_web_sound_close__deps: ['$VeldoSound'],
  veldo_web_sound_close: function() {
    VeldoSound.wanted = false;
    VeldoSound.stopListening();
    if (VeldoSound.node) VeldoSound.node.disconnect();
    if (VeldoSound.context) VeldoSound.context.close();
    VeldoSound.node = null;
    VeldoSound.context = null;
  },
});
