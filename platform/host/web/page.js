// The page's half of the web host (web_host.cpp is the other): it fetches the files the run
// needs into the program's file system, sets the W32_* settings from the query string, shows
// the screen the program hands over, turns the page's input into the host's events, and
// resolves the waits that the program's blocking calls suspend in.
//
// The program runs on the page's own thread under Asyncify rather than in a worker that
// blocks in Atomics.wait: the canvas, the input listeners and requestAnimationFrame are all
// here, and a worker would need shared memory, which browsers give only to pages served with
// cross-origin isolation headers. This way any static file server can host the site.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const status = document.getElementById('status');
  const query = new URLSearchParams(window.location.search);
  // The site says which program it runs and the files that program reads (their names,
  // joined by slashes), on the tag that loads this script.
  const program = document.currentScript.dataset.program;
  const programFiles = (document.currentScript.dataset.files || '').split('/').filter(name => name);

  // What a test reads back through the DevTools protocol: the outcome and standard error.
  const run = { started: false, done: false, exitCode: null, stderr: [], frames: 0, frameMs: [], runMs: 0 };
  window.skelvane = run;

  // Host event kinds and buttons, as host.h numbers them.
  const KIND = { KeyDown: 0, KeyUp: 1, MouseMove: 2, MouseDown: 3, MouseUp: 4, MouseWheel: 5, Close: 6,
                 Activate: 7, Deactivate: 8, Minimize: 9, Restore: 10 };
  const BUTTON = [0, 2, 1]; // the browser's left, middle, right -> Left, Middle, Right

  // KeyboardEvent.code -> [virtual key, set-1 scan code, extended], as the window host maps keys.
  const KEYS = {
    Enter: [0x0D, 0x1C, 0], Escape: [0x1B, 0x01, 0], Backspace: [0x08, 0x0E, 0], Tab: [0x09, 0x0F, 0],
    Space: [0x20, 0x39, 0], Minus: [0xBD, 0x0C, 0], Equal: [0xBB, 0x0D, 0], BracketLeft: [0xDB, 0x1A, 0],
    BracketRight: [0xDD, 0x1B, 0], Backslash: [0xDC, 0x2B, 0], Semicolon: [0xBA, 0x27, 0],
    Quote: [0xDE, 0x28, 0], Backquote: [0xC0, 0x29, 0], Comma: [0xBC, 0x33, 0], Period: [0xBE, 0x34, 0],
    Slash: [0xBF, 0x35, 0], CapsLock: [0x14, 0x3A, 0],
    F1: [0x70, 0x3B, 0], F2: [0x71, 0x3C, 0], F3: [0x72, 0x3D, 0], F4: [0x73, 0x3E, 0], F5: [0x74, 0x3F, 0],
    F6: [0x75, 0x40, 0], F7: [0x76, 0x41, 0], F8: [0x77, 0x42, 0], F9: [0x78, 0x43, 0], F10: [0x79, 0x44, 0],
    F11: [0x7A, 0x57, 0], F12: [0x7B, 0x58, 0],
    PrintScreen: [0x2C, 0x37, 1], ScrollLock: [0x91, 0x46, 0], Pause: [0x13, 0x45, 0],
    Insert: [0x2D, 0x52, 1], Home: [0x24, 0x47, 1], PageUp: [0x21, 0x49, 1], Delete: [0x2E, 0x53, 1],
    End: [0x23, 0x4F, 1], PageDown: [0x22, 0x51, 1], ArrowRight: [0x27, 0x4D, 1], ArrowLeft: [0x25, 0x4B, 1],
    ArrowDown: [0x28, 0x50, 1], ArrowUp: [0x26, 0x48, 1], NumLock: [0x90, 0x45, 1],
    NumpadDivide: [0x6F, 0x35, 1], NumpadMultiply: [0x6A, 0x37, 0], NumpadSubtract: [0x6D, 0x4A, 0],
    NumpadAdd: [0x6B, 0x4E, 0], NumpadEnter: [0x0D, 0x1C, 1], NumpadDecimal: [0x6E, 0x53, 0],
    Numpad0: [0x60, 0x52, 0], Numpad1: [0x61, 0x4F, 0], Numpad2: [0x62, 0x50, 0], Numpad3: [0x63, 0x51, 0],
    Numpad4: [0x64, 0x4B, 0], Numpad5: [0x65, 0x4C, 0], Numpad6: [0x66, 0x4D, 0], Numpad7: [0x67, 0x47, 0],
    Numpad8: [0x68, 0x48, 0], Numpad9: [0x69, 0x49, 0], IntlBackslash: [0xE2, 0x56, 0],
    ContextMenu: [0x5D, 0x5D, 1], ControlLeft: [0x11, 0x1D, 0], ShiftLeft: [0x10, 0x2A, 0],
    AltLeft: [0x12, 0x38, 0], MetaLeft: [0x5B, 0x5B, 1], ControlRight: [0x11, 0x1D, 1],
    ShiftRight: [0x10, 0x36, 0], AltRight: [0x12, 0x38, 1], MetaRight: [0x5C, 0x5C, 1],
  };
  const LETTER_SCANS = [0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C];
  for (let i = 0; i < 26; ++i)
    KEYS['Key' + String.fromCharCode(65 + i)] = [65 + i, LETTER_SCANS[i], 0];
  for (let i = 0; i < 10; ++i)
    KEYS['Digit' + i] = [48 + i, i === 0 ? 0x0B : 0x01 + i, 0];

  // Waits of the program, resolved by the browser's events.
  let blankWaiters = [];
  let inputWaiters = [];
  function resolveAll(list) { for (const resolve of list) resolve(); }
  function inputArrived() { const list = inputWaiters; inputWaiters = []; resolveAll(list); }

  // A task of its own for each yield (setTimeout(0) is held back to 4 ms once nested).
  const channel = new MessageChannel();
  let yieldWaiters = [];
  channel.port1.onmessage = () => { const list = yieldWaiters; yieldWaiters = []; resolveAll(list); };

  let exclusive = false;
  let lastBlank = 0;

  const w32 = {
    nextVerticalBlank() { return new Promise(resolve => blankWaiters.push(resolve)); },
    nextInput(ms) {
      return new Promise(resolve => {
        const timer = setTimeout(() => { inputWaiters = inputWaiters.filter(r => r !== done); resolve(); }, ms);
        const done = () => { clearTimeout(timer); resolve(); };
        inputWaiters.push(done);
      });
    },
    yieldToBrowser() {
      return new Promise(resolve => { yieldWaiters.push(resolve); channel.port2.postMessage(0); });
    },
    // The screen in the program's memory, as bytes R, G, B, A; only the parts that changed
    // are put on the canvas.
    show(pointer, width, height, parts, count) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fit();
      }
      const buffer = Module.HEAPU8.buffer;
      const image = new ImageData(new Uint8ClampedArray(buffer, pointer, width * height * 4), width, height);
      const rects = new Int32Array(buffer, parts, 4 * count);
      for (let i = 0; i < 4 * count; i += 4)
        context.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    },
    // The program's exclusive mode takes the browser's full screen, as the window host follows it.
    followMode(on) {
      exclusive = on !== 0;
      if (query.get('W32_FULLSCREEN') === 'never')
        return;
      if (exclusive && !document.fullscreenElement)
        document.getElementById('stage').requestFullscreen().catch(() => {});
      else if (!exclusive && document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
    },
  };

  // Scale to fit the stage with the aspect kept: a whole number of device pixels per screen
  // pixel when at least one fits, so every pixel stays square and sharp.
  function fit() {
    const stage = document.getElementById('stage');
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const across = (room.width * ratio) / canvas.width;
    const down = (room.height * ratio) / canvas.height;
    let scale = Math.min(across, down);
    if (scale >= 1)
      scale = Math.floor(scale);
    canvas.style.width = (canvas.width * scale) / ratio + 'px';
    canvas.style.height = (canvas.height * scale) / ratio + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // The vertical blank: the newest screen goes to the canvas, then the presents waiting for
  // this refresh go on.
  function verticalBlank(now) {
    if (run.started && !run.done) {
      ++run.frames;
      // The first refreshes' intervals, for a test or benchmark to look at; bounded.
      if (lastBlank && run.frameMs.length < 10000)
        run.frameMs.push(now - lastBlank);
      lastBlank = now;
      Module._w32_web_vertical_blank();
      const list = blankWaiters;
      blankWaiters = [];
      resolveAll(list);
    }
    if (!run.done)
      window.requestAnimationFrame(verticalBlank);
  }

  function send(kind, vk, scan, extended, repeat, ch, x, y, button, wheel = 0) {
    if (!run.started || run.done)
      return;
    Module._w32_web_input(kind, vk, scan, extended, repeat, ch, x, y, button, wheel);
    inputArrived();
  }

  function keyEvent(e, down) {
    const key = KEYS[e.code];
    if (!key)
      return;
    // The page keeps none of these: F10 and Alt open the program's menu, Tab moves its focus.
    e.preventDefault();
    let ch = 0;
    if (down && e.key.length > 0 && [...e.key].length === 1 && !e.ctrlKey)
      ch = e.key.codePointAt(0);
    send(down ? KIND.KeyDown : KIND.KeyUp, key[0], key[1], key[2], down && e.repeat ? 1 : 0, ch, 0, 0, 0);
  }
  window.addEventListener('keydown', e => keyEvent(e, true));
  window.addEventListener('keyup', e => keyEvent(e, false));

  // Page pixels to screen pixels, through the scaling.
  function screenPoint(e) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - box.left) * canvas.width) / box.width);
    const y = Math.floor(((e.clientY - box.top) * canvas.height) / box.height);
    return [Math.max(0, Math.min(canvas.width - 1, x)), Math.max(0, Math.min(canvas.height - 1, y))];
  }
  function mouseEvent(kind, e) {
    const [x, y] = screenPoint(e);
    send(kind, 0, 0, 0, 0, 0, x, y, kind === KIND.MouseMove ? 0 : BUTTON[e.button] ?? 0);
  }
  canvas.addEventListener('mousemove', e => mouseEvent(KIND.MouseMove, e));
  canvas.addEventListener('mousedown', e => { e.preventDefault(); canvas.focus(); mouseEvent(KIND.MouseDown, e); });
  window.addEventListener('mouseup', e => mouseEvent(KIND.MouseUp, e));
  canvas.addEventListener('contextmenu', e => e.preventDefault());
  canvas.addEventListener('wheel', e => {
    e.preventDefault();
    const [x, y] = screenPoint(e);
    // Each turn of the wheel is one notch of 120 (WHEEL_DELTA), away from the user positive,
    // where the pointer is.
    if (e.deltaY) {
      send(KIND.MouseMove, 0, 0, 0, 0, 0, x, y, 0);
      send(KIND.MouseWheel, 0, 0, 0, 0, 0, x, y, 0, e.deltaY < 0 ? 120 : -120);
    }
  }, { passive: false });
  window.addEventListener('focus', () => send(KIND.Activate, 0, 0, 0, 0, 0, 0, 0, 0));
  window.addEventListener('blur', () => send(KIND.Deactivate, 0, 0, 0, 0, 0, 0, 0, 0));

  document.getElementById('fullscreen').addEventListener('click', () => {
    document.getElementById('stage').requestFullscreen().catch(() => {});
    canvas.focus();
  });
  document.getElementById('screenshot').addEventListener('click', () => {
    if (!run.started || run.done || !Module._w32_web_screenshot())
      return;
    const bytes = Module.FS.readFile('/screenshot.png');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = program + '.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    canvas.focus();
  });
  // Closing the page asks the program to close, as a window manager's close button does.
  run.close = () => send(KIND.Close, 0, 0, 0, 0, 0, 0, 0, 0);
  window.addEventListener('beforeunload', run.close);
  // Input the program has not taken yet; a test waits for none before it looks.
  run.pendingInput = () => (run.started && !run.done ? Module._w32_web_pending_input() : 0);
  // The screen as the program shows it now, saved as a PNG file of the program's file system.
  // What the canvas shows once given the screen as it is now, as a PNG data URL.
  run.canvasPicture = () => {
    if (!run.started || run.done)
      return null;
    Module._w32_web_vertical_blank();
    return canvas.toDataURL('image/png');
  };
  run.shot = name => {
    if (!run.started || run.done || !Module._w32_web_screenshot())
      return false;
    Module.FS.rename('/screenshot.png', '/' + name);
    return true;
  };

  function say(text) { status.textContent = text; }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok)
      throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function start() {
    const files = {};
    for (const name of programFiles)
      files[name] = encodeURIComponent(name);
    const settings = {};
    for (const [name, value] of query)
      if (name.startsWith('W32_'))
        settings[name] = value;
    // A script is fetched from its URL, relative to the page, and read from a file.
    if (settings.W32_SCRIPT) {
      files['/w32-script.txt'] = settings.W32_SCRIPT;
      settings.W32_SCRIPT = '/w32-script.txt';
    }
    // The program decides what a missing file means; a missing script ends the run.
    const contents = {};
    for (const [path, url] of Object.entries(files)) {
      try {
        contents[path] = await fetchBytes(url);
      } catch (error) {
        if (path !== '/w32-script.txt')
          continue;
        say('W32_SCRIPT: ' + error.message);
        run.done = true;
        run.exitCode = 2;
        run.stderr.push('w32: W32_SCRIPT: ' + error.message);
        return;
      }
    }

    window.Module = {
      canvas,
      noInitialRun: true,
      print: line => console.log(line),
      printErr: line => { run.stderr.push(line); console.log(line); },
      preRun: [() => {
        for (const [path, bytes] of Object.entries(contents))
          Module.FS.writeFile(path, bytes);
        Object.assign(Module.ENV, settings);
        if (!('W32_HOST' in settings))
          Module.ENV.W32_HOST = 'web';
      }],
      onRuntimeInitialized() {
        run.started = true;
        say('running');
        canvas.focus();
        window.requestAnimationFrame(verticalBlank);
        run.startMs = performance.now();
        Module.callMain([]);
      },
      onExit(code) {
        run.runMs = performance.now() - run.startMs;
        run.done = true;
        run.exitCode = code;
        say('the program ended with exit code ' + code);
      },
      onAbort(what) {
        run.done = true;
        run.exitCode = -1;
        run.stderr.push('aborted: ' + what);
        say('the program stopped: ' + what);
      },
    };
    Module.w32 = w32;
    const script = document.createElement('script');
    script.src = encodeURIComponent(program) + '.js';
    document.body.appendChild(script);
  }

  start();
})();
