// Starts the game: the program's bytes come from the page itself (no request, so the page
// plays from disk as well as from any web server). Where the browser cannot run them (no
// WebAssembly: an old browser, or one where it is switched off; or the program failing to
// load), one sentence takes the board's place instead of a blank page. The hosted page (the one
// with a web app manifest) also registers its service worker, which keeps its files for offline
// play. Written for the oldest browsers, so that they reach the sentence.
(function() {
  'use strict';
  var canvas = document.querySelector('canvas');
  var shown = false;
  var cannotLoad = 'Играта не успя да се зареди; презаредете страницата.';

  // Puts `sentence` where the board would be, unless the board has been shown.
  function fail(sentence) {
    if (shown || !canvas.parentNode) {
      return;
    }
    var text = document.createElement('p');
    text.className = 'failure';
    text.setAttribute('role', 'alert');
    text.textContent = sentence;
    canvas.parentNode.replaceChild(text, canvas);
  }

  // Once the page has loaded, where it has a manifest: the worker beside it. Where none can
  // register (a sandboxed frame's opaque origin, a page on plain http from elsewhere, a
  // browser without them, or one that refuses them in a frame), the game plays all the same,
  // and nothing is reported.
  function keepOffline() {
    try {
      if (document.querySelector('link[rel="manifest"]') && window.isSecureContext &&
          'serviceWorker' in navigator) {
        navigator.serviceWorker.register('service-worker.js').then(null, function() {});
      }
    } catch (error) {
      // navigator.serviceWorker itself throws in an opaque origin.
    }
  }
  window.addEventListener('load', keepOffline);

  if (typeof WebAssembly != 'object' || typeof WebAssembly.instantiate != 'function') {
    fail('Играта не може да тръгне: в този браузър WebAssembly липсва или е изключен.');
    return;
  }
  if (typeof Igra != 'function') {
    fail(cannotLoad);
    return;
  }
  try {
    var text = atob(document.getElementById('program').textContent);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) {
      bytes[i] = text.charCodeAt(i);
    }
    Igra({
      wasmBinary: bytes,
      onBoardShown: function() {
        shown = true;
      },
      onAbort: function() {
        fail(cannotLoad);
      }
    }).then(null, function() {
      fail(cannotLoad);
    });
  } catch (error) {
    fail(cannotLoad);
  }
})();
