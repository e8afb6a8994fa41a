// Starts the game on the page: hands it the canvas's size in device pixels,
// the animation frames, pointer, touch, keys and gamepads, and Web Audio
// once the player has touched the page. With ?script=URL the page plays
// that driver script once the game is up and keeps its replies (one JSON
// line each) in #replies and in window.bankshotReplies; the title then ends
// in " - done" (or " - failed"). With &hold the game then stands still where
// the script left it (no frames of real time), for a test to look at.
'use strict';
(function() {
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('screen');
  var status = document.getElementById('status');
  var repliesBox = document.getElementById('replies');
  var ctx = canvas.getContext('2d', { alpha: false });
  var replies = window.bankshotReplies = [];
  var started = false;
  var scriptRunning = false;

  function deviceSize() {
    // A fixed size for tests and pictures: ?size=WxH (device pixels).
    var fixed = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
    if (fixed) return [+fixed[1], +fixed[2]];
    var dpr = window.devicePixelRatio || 1;
    var r = canvas.getBoundingClientRect();
    return [Math.max(1, Math.round(r.width * dpr)), Math.max(1, Math.round(r.height * dpr))];
  }

  var page = {
    blit: function(rgba, x, y, w, h, cw, ch) {
      if (canvas.width !== cw || canvas.height !== ch) { canvas.width = cw; canvas.height = ch; }
      ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), x, y);
      // Milliseconds from the navigation to the first frame put on the canvas (the bench reads it).
      if (window.bankshotFirstFrame === undefined) window.bankshotFirstFrame = performance.now();
    },
    reply: function(line) {
      replies.push(line);
      repliesBox.textContent += line + '\n';
    },
  };

  var Module = window.Module = {
    bankshotPage: page,
    canvas: canvas,
    locateFile: function(path) { return path; },  // beside the page, wherever it is served
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
    onRuntimeInitialized: start,
  };

  // Pointer coordinates in device pixels of the canvas.
  function at(e) {
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / Math.max(r.width, 1),
            (e.clientY - r.top) * canvas.height / Math.max(r.height, 1)];
  }
  // Touch and pen each finger its own id; the mouse as the mouse (-1).
  function finger(e) { return e.pointerType === 'mouse' ? -1 : e.pointerId & 0x7fffffff; }
  function pointer(action) {
    return function(e) {
      if (!started || scriptRunning) return;
      if (action === 0) { startSound(); canvas.focus(); canvas.setPointerCapture && canvas.setPointerCapture(e.pointerId); }
      if (action === 1 && e.pointerType === 'mouse' && e.buttons === 0) return;
      var p = at(e);
      Module._bankshot_pointer(action, finger(e), p[0], p[1]);
      e.preventDefault();
    };
  }
  canvas.addEventListener('pointerdown', pointer(0));
  canvas.addEventListener('pointermove', pointer(1));
  canvas.addEventListener('pointerup', pointer(2));
  canvas.addEventListener('pointercancel', pointer(2));
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });

  function key(down) {
    return function(e) {
      if (!started || scriptRunning) return;
      if (e.code === 'F11' || e.code === 'KeyF') {
        if (down && !e.repeat) fullScreen();
        e.preventDefault();
        return;
      }
      startSound();
      Module.ccall('bankshot_key', null, ['string', 'number', 'number', 'number'],
                   [e.code, down ? 1 : 0, e.shiftKey ? 1 : 0, e.repeat ? 1 : 0]);
      if (e.code !== 'F5' && e.code !== 'F12') e.preventDefault();
    };
  }
  window.addEventListener('keydown', key(true));
  window.addEventListener('keyup', key(false));

  function fullScreen() {
    var el = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (el.requestFullscreen) el.requestFullscreen().then(function() {
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function() {});
    }).catch(function() {});
  }

  // Web Audio may start only after the player touched the page.
  var audio = null;
  function startSound() {
    if (audio || !started) return;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    try {
      audio = new Ctx({ sampleRate: Module._bankshot_sample_rate() });
    } catch (e) {
      audio = new Ctx();
    }
    Module._bankshot_start_sound();
    var frames = 1024;
    var buffer = Module._malloc(frames * 4);
    var node = audio.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = function(ev) {
      var out = ev.outputBuffer.getChannelData(0);
      Module._bankshot_mix(buffer, out.length);
      out.set(HEAPF32.subarray(buffer >> 2, (buffer >> 2) + out.length));
    };
    node.connect(audio.destination);
    if (audio.resume) audio.resume();
  }

  // Gamepads as the window reads them: the standard mapping's buttons as
  // keys, and the left stick, past a small dead zone, aims.
  var padKeys = { 0: 'Enter', 1: 'Escape', 8: 'Escape', 9: 'Escape', 4: 'ShiftTab', 5: 'Tab',
                  12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft', 15: 'ArrowRight' };
  var padHeld = {};
  var stickAt = {};
  function pollGamepads() {
    if (!navigator.getGamepads) return;
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || pad.mapping !== 'standard') continue;
      var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      if (Math.hypot(x, y) < 0.25) x = y = 0;
      var was = stickAt[i] || [0, 0];
      if (Math.abs(x - was[0]) > 0.01 || Math.abs(y - was[1]) > 0.01) {
        stickAt[i] = [x, y];
        Module._bankshot_stick(x, y);
      }
      for (var b in padKeys) {
        var down = pad.buttons[b] && pad.buttons[b].pressed;
        var id = i + ':' + b;
        if (!!padHeld[id] === !!down) continue;
        padHeld[id] = down;
        var code = padKeys[b], shift = code === 'ShiftTab';
        Module.ccall('bankshot_key', null, ['string', 'number', 'number', 'number'],
                     [shift ? 'Tab' : code, down ? 1 : 0, shift ? 1 : 0, 0]);
      }
    }
  }

  // Once the picture has stood still for half a second, frames come only when
  // the game has something due, input arrives, or every 0.16 s (what
  // behaviours do on their own), as in the window.
  var last = 0;
  var lastLogs = 0;
  var skipped = false;
  function tick(now) {
    requestAnimationFrame(tick);
    if (scriptRunning || !started) return;
    var size = deviceSize();
    if (size[0] !== canvas.width || size[1] !== canvas.height) Module._bankshot_resize(size[0], size[1]);
    pollGamepads();
    var dt = last ? (now - last) / 1000 : 1 / 60;
    if (last && Module._bankshot_idle_frames() >= 30 &&
        dt < Math.min(0.16, Module._bankshot_seconds_to_next_change())) {
      skipped = true;
      return;
    }
    last = now;
    Module._bankshot_frame(dt, skipped ? 1 : 0);
    skipped = false;
    if (now - lastLogs > 3000) { lastLogs = now; Module._bankshot_keep_logs(); }
  }

  function runScript(text) {
    scriptRunning = true;
    var code;
    try {
      code = Module.ccall('bankshot_run_script', 'number', ['string'], [text]);
    } catch (e) {
      page.reply(JSON.stringify({ error: 'the page: ' + e }));
      code = 1;
    }
    scriptRunning = false;
    Module._bankshot_keep_logs();
    document.title = 'Bankshot - ' + (code === 0 ? 'done' : 'failed');
    return code;
  }
  window.bankshotRunScript = runScript;

  // The game opened in another tab keeps the saves from now on: this one stops.
  window.addEventListener('storage', function(e) {
    if (e.key !== 'bankshot:owner' || !started) return;
    started = false;
    document.body.appendChild(status);
    status.textContent = 'Bankshot is open in another tab, which keeps the progress now. Reload to play here.';
  });

  function start() {
    var size = deviceSize();
    canvas.width = size[0];
    canvas.height = size[1];
    var scene = parseInt(params.get('scene') || '0', 10);
    var seed = parseInt(params.get('seed') || '1', 10);
    if (Module._bankshot_start(size[0], size[1], scene, seed) !== 0) {
      status.textContent = 'The game could not start (the console says why).';
      document.title = 'Bankshot - failed';
      return;
    }
    started = true;
    window.bankshotStarted = true;
    status.remove();
    var script = params.get('script');
    if (script) {
      fetch(script).then(function(r) {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      }).then(function(text) {
        runScript(text);
        if (!params.has('hold')) requestAnimationFrame(tick);
      }).catch(function(e) {
        page.reply(JSON.stringify({ error: 'cannot read the script ' + script + ': ' + e.message }));
        document.title = 'Bankshot - failed';
      });
    } else {
      requestAnimationFrame(tick);
    }
  }

  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !params.has('script'))
    navigator.serviceWorker.register('service_worker.js').catch(function() {});
})();
