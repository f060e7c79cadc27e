// The page side of the browser build (an emscripten JavaScript library): the board canvas, drawn
// at most once per display frame, the listeners that queue input, the wait for input, the tick
// and the picture decoder. The listeners only queue: JavaScript never calls into the program.
// The program drains the queue itself between ticks, and while it has nothing to do it waits
// for a promise that the next queued event resolves. Under node there is no page: nothing is
// drawn or queued but what the program queues itself, and the tick blocks the thread.

mergeInto(LibraryManager.library, {
  $IgraPage: {
    // Events not yet taken by the program: {target, kind, x, y, button}.
    queue: [],
    // While the program waits for input: resolves that wait.
    wake: null,
    // Once a form is shown: {canvas, context, target, width, height} (width and height in CSS
    // pixels at full size), and the buttons pressed on the board and not yet released.
    board: null,
    held: 0,
    // The picture decoded last, as ImageData.
    decoded: null,
    // What the next display frame puts onto the board: {target, rgba, width, height, left, top,
    // right, bottom}, the area around everything marked since the last frame of the board's
    // whole picture (RGBA bytes at rgba in the program's memory, width x height), or null.
    pending: null,
    // Whether an animation frame is asked for.
    frameAsked: false,

    // Puts the pending area onto the board: the picture as the program last composed it (it is
    // suspended between ticks, and the picture stays where it was handed over).
    drawFrame: function() {
      IgraPage.frameAsked = false;
      var board = IgraPage.board;
      var area = IgraPage.pending;
      IgraPage.pending = null;
      if (!board || !area || board.target != area.target) {
        return;
      }
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, area.rgba, area.width * area.height * 4);
      board.context.putImageData(new ImageData(bytes, area.width, area.height), 0, 0, area.left,
                                 area.top, area.right - area.left, area.bottom - area.top);
      // A board just shown appears with its first picture, in the same frame: never blank.
      if (board.shown && board.canvas.style.visibility != 'visible') {
        board.canvas.style.visibility = 'visible';
      }
    },

    // Whether the program runs in a page (rather than under node).
    hasPage: function() {
      return typeof document != 'undefined';
    },

    // Queues an event and ends the program's wait for one, if it waits. The wait ends in a
    // promise reaction, after the listener has returned.
    push: function(event) {
      IgraPage.queue.push(event);
      var wake = IgraPage.wake;
      if (wake) {
        IgraPage.wake = null;
        wake();
      }
    },

    // Where a mouse event falls on the board, in its client pixels at full size, whatever size
    // the page shows it at.
    pointAt: function(event) {
      var board = IgraPage.board;
      var rect = board.canvas.getBoundingClientRect();
      return {
        x: rect.width > 0 ? (event.clientX - rect.left) * board.width / rect.width : 0,
        y: rect.height > 0 ? (event.clientY - rect.top) * board.height / rect.height : 0
      };
    },

    queueMouse: function(kind, event) {
      var at = IgraPage.pointAt(event);
      IgraPage.push({target: IgraPage.board.target, kind: kind, x: at.x, y: at.y,
                     button: event.button});
    },

    // The listeners: presses on the board, releases anywhere of buttons pressed on it (as a
    // window system captures the mouse for the window a button went down on), no context menu
    // on the board, and a change of device pixels per CSS pixel. Mouse events rather than
    // pointer events: only a mousedown carries the click count (a pointerdown's detail is 0),
    // and a tap on a touch screen brings them too.
    listen: function(canvas) {
      canvas.addEventListener('mousedown', function(event) {
        event.preventDefault();
        IgraPage.held |= 1 << event.button;
        // The click count says which press of a run of quick clicks this is: every second one
        // is the press of a double-click.
        IgraPage.queueMouse(event.detail > 0 && event.detail % 2 == 0 ? 3 : 1, event);
      });
      window.addEventListener('mouseup', function(event) {
        var bit = 1 << event.button;
        if (IgraPage.held & bit) {
          IgraPage.held &= ~bit;
          IgraPage.queueMouse(2, event);
        }
      });
      canvas.addEventListener('contextmenu', function(event) {
        event.preventDefault();
      });
      IgraPage.watchRatio();
    },

    // Queues a rescale event when devicePixelRatio changes (browser zoom, a screen of another
    // density), then watches the new ratio.
    watchRatio: function() {
      var query = matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
      query.addEventListener('change', function() {
        IgraPage.push({target: IgraPage.board.target, kind: 4, x: 0, y: 0, button: 0});
        IgraPage.watchRatio();
      }, {once: true});
    },

    // The timers a wait can use, each of which guarantees the wait by itself (no timer runs
    // before its delay has passed; the page's clock, whole milliseconds in Firefox and WebKit,
    // could not tell): a setTimeout started from a message event (a timer started from another
    // timer's callback is held to at least 4 ms once five are nested, one started from a
    // message event is not), and scheduler.postTask with a delay where the browser has it
    // (Chromium, Firefox). Which overshoots less differs by browser: measured during shuffles,
    // a 1 ms wait lasts 1.3 ms with postTask and 1.5 ms with the other in Chromium 156, 2.2 ms
    // with postTask and 1.5 ms with the other in Firefox 153. So the first waits take them in
    // turn, and the one whose waits were shorter in all is kept from then on.
    makeTimers: function() {
      var channel = new MessageChannel();
      var waiting = [];
      channel.port1.onmessage = function() {
        var next = waiting.shift();
        setTimeout(next.callback, next.delay);
      };
      var timers = [{total: 0, count: 0, start: function(delay, callback) {
        waiting.push({delay: delay, callback: callback});
        channel.port2.postMessage(0);
      }}];
      if (typeof scheduler != 'undefined' && scheduler.postTask) {
        timers.push({total: 0, count: 0, start: function(delay, callback) {
          scheduler.postTask(callback, {delay: delay});
        }});
      }
      return timers;
    },
    timers: null,
    // The timer kept, once the trials are over.
    chosen: null,
    // How many waits each timer is tried for.
    trials: 32,

    // Calls done after at least `milliseconds` ms. Nothing runs and no CPU is used meanwhile.
    after: function(milliseconds, done) {
      var timers = IgraPage.timers || (IgraPage.timers = IgraPage.makeTimers());
      if (timers.length == 1) {
        IgraPage.chosen = timers[0];
      }
      if (IgraPage.chosen) {
        IgraPage.chosen.start(milliseconds, done);
        return;
      }
      var timer = timers[0].count <= timers[1].count ? timers[0] : timers[1];
      var start = performance.now();
      timer.start(milliseconds, function() {
        timer.total += performance.now() - start;
        timer.count += 1;
        if (timers[0].count >= IgraPage.trials && timers[1].count >= IgraPage.trials) {
          IgraPage.chosen = timers[0].total <= timers[1].total ? timers[0] : timers[1];
        }
        done();
      });
    },

    // The sleep under way: whether its time has passed, and what resumes the program then.
    sleep: null
  },

  igra_page_ratio__deps: ['$IgraPage'],
  igra_page_ratio: function() {
    return IgraPage.hasPage() && devicePixelRatio > 0 ? devicePixelRatio : 1;
  },

  igra_board_show__deps: ['$IgraPage'],
  igra_board_show: function(target, clientWidth, clientHeight, deviceWidth, deviceHeight,
                            caption) {
    if (!IgraPage.hasPage()) {
      return;
    }
    var canvas = document.querySelector('canvas');
    if (!canvas) {
      return;
    }
    if (!IgraPage.board) {
      IgraPage.board = {canvas: canvas};
      IgraPage.listen(canvas);
    }
    var board = IgraPage.board;
    board.target = target;
    // A new size clears the canvas; the program marks all of it anew.
    IgraPage.pending = null;
    board.width = clientWidth;
    board.height = clientHeight;
    canvas.width = deviceWidth;
    canvas.height = deviceHeight;
    canvas.style.width = clientWidth + 'px';
    canvas.style.aspectRatio = clientWidth + ' / ' + clientHeight;
    // Shown by the first frame drawn (the program marks all of it anew).
    board.shown = true;
    board.context = canvas.getContext('2d', {alpha: false});
    var end = caption;
    while (HEAPU8[end] != 0) {
      ++end;
    }
    if (end > caption) {
      document.title = new TextDecoder().decode(HEAPU8.subarray(caption, end));
    }
    // The loader shows a sentence instead of the board when the program fails before this.
    if (Module['onBoardShown']) {
      Module['onBoardShown']();
    }
  },

  igra_board_hide__deps: ['$IgraPage'],
  igra_board_hide: function(target) {
    var board = IgraPage.board;
    if (board && board.target == target) {
      board.shown = false;
      board.canvas.style.visibility = 'hidden';
      IgraPage.pending = null;
    }
  },

  igra_board_put__deps: ['$IgraPage'],
  igra_board_put: function(target, rgba, width, height, left, top, areaWidth, areaHeight) {
    var board = IgraPage.board;
    if (!board || board.target != target || areaWidth <= 0 || areaHeight <= 0) {
      return;
    }
    var area = IgraPage.pending;
    if (area && area.rgba == rgba && area.width == width && area.height == height) {
      area.left = Math.min(area.left, left);
      area.top = Math.min(area.top, top);
      area.right = Math.max(area.right, left + areaWidth);
      area.bottom = Math.max(area.bottom, top + areaHeight);
    } else {
      IgraPage.pending = {target: target, rgba: rgba, width: width, height: height, left: left,
                          top: top, right: left + areaWidth, bottom: top + areaHeight};
    }
    if (!IgraPage.frameAsked) {
      IgraPage.frameAsked = true;
      requestAnimationFrame(IgraPage.drawFrame);
    }
  },

  igra_event_push__deps: ['$IgraPage'],
  igra_event_push: function(target, kind, x, y, button) {
    IgraPage.push({target: target, kind: kind, x: x, y: y, button: button});
  },

  igra_event_count__deps: ['$IgraPage'],
  igra_event_count: function() {
    return IgraPage.queue.length;
  },

  igra_event_take__deps: ['$IgraPage'],
  igra_event_take: function(event) {
    var next = IgraPage.queue.shift();
    if (!next) {
      return 0;
    }
    HEAPF64[event >> 3] = next.x;
    HEAPF64[(event >> 3) + 1] = next.y;
    HEAP32[(event >> 2) + 4] = next.target;
    HEAP32[(event >> 2) + 5] = next.kind;
    HEAP32[(event >> 2) + 6] = next.button;
    return 1;
  },

  igra_event_wait__deps: ['$IgraPage', '$Asyncify'],
  igra_event_wait: function() {
    // Always through handleSleep: when the program resumes, this call is made again to end the
    // resumption, and by then an event is queued.
    return Asyncify.handleSleep(function(wakeUp) {
      if (IgraPage.queue.length > 0) {
        wakeUp();
        return;
      }
      if (!IgraPage.hasPage()) {
        abort('the program waits for input, but without a page none can arrive');
      }
      new Promise(function(resolve) {
        IgraPage.wake = resolve;
      }).then(function() {
        wakeUp();
      });
    });
  },

  igra_sleep_start__deps: ['$IgraPage'],
  igra_sleep_start: function(milliseconds) {
    var sleep = {passed: false, resume: null, end: performance.now() + milliseconds};
    IgraPage.sleep = sleep;
    if (IgraPage.hasPage()) {
      IgraPage.after(milliseconds, function() {
        sleep.passed = true;
        if (sleep.resume) {
          sleep.resume();
        }
      });
    }
  },

  igra_sleep_finish__deps: ['$IgraPage', '$Asyncify'],
  igra_sleep_finish: function() {
    var sleep = IgraPage.sleep;
    if (!IgraPage.hasPage()) {
      // Node: the thread blocks (no input can arrive meanwhile), so the program never
      // suspends and its exit status is main's.
      var cell = new Int32Array(new SharedArrayBuffer(4));
      for (var left = sleep.end - performance.now(); left > 0; left = sleep.end - performance.now()) {
        Atomics.wait(cell, 0, 0, left);
      }
      return;
    }
    // Always through handleSleep: when the program resumes, this call is made again to end the
    // resumption, and by then the time has passed.
    return Asyncify.handleSleep(function(wakeUp) {
      if (sleep.passed) {
        wakeUp();
      } else {
        sleep.resume = wakeUp;
      }
    });
  },

  igra_png_decode__deps: ['$IgraPage', '$Asyncify'],
  igra_png_decode: function(file, size, extent) {
    if (!IgraPage.hasPage() || typeof createImageBitmap == 'undefined') {
      return 0;
    }
    var blob = new Blob([HEAPU8.slice(file, file + size)], {type: 'image/png'});
    return Asyncify.handleSleep(function(wakeUp) {
      createImageBitmap(blob, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'})
          .then(function(bitmap) {
            var canvas = document.createElement('canvas');
            canvas.width = bitmap.width;
            canvas.height = bitmap.height;
            var context = canvas.getContext('2d', {willReadFrequently: true});
            context.drawImage(bitmap, 0, 0);
            IgraPage.decoded = context.getImageData(0, 0, bitmap.width, bitmap.height);
            bitmap.close();
            HEAP32[extent >> 2] = IgraPage.decoded.width;
            HEAP32[(extent >> 2) + 1] = IgraPage.decoded.height;
            wakeUp(1);
          }, function() {
            wakeUp(0);
          });
    });
  },

  igra_png_take__deps: ['$IgraPage'],
  igra_png_take: function(argb) {
    var data = IgraPage.decoded.data;
    var first = argb >> 2;
    for (var i = 0, n = data.length / 4; i < n; ++i) {
      var a = data[4 * i + 3];
      var premultiply = function(c) {
        return a == 255 ? c : Math.round(c * a / 255);
      };
      HEAPU32[first + i] = (a << 24 | premultiply(data[4 * i]) << 16 |
                            premultiply(data[4 * i + 1]) << 8 | premultiply(data[4 * i + 2])) >>> 0;
    }
    IgraPage.decoded = null;
  }
});
