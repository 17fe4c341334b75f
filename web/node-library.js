// What the page's functions and objects answer in a tool that runs under node, a command of the
// host: corvanth-replay, which plays in virtual time and prints text.
//
// SDL 2 for the browser asks the page's navigator for gamepads and listens on its window for new
// ones, which node has neither of (the library throws for want of a navigator, and SDL_Init would
// then fail). Under node there are no gamepads and none will come: the browser's own functions
// say so.
//
// Its one sound driver that opens without a thread (WebAssembly here has none) plays through Web
// Audio, which node lacks: a silent stand-in takes its place, a context that never asks for a
// buffer. The replay's text does not depend on sound.
mergeInto(LibraryManager.library, {
  emscripten_sample_gamepad_data: function() {
    return {{{ cDefine('EMSCRIPTEN_RESULT_SUCCESS') }}};
  },
  emscripten_get_num_gamepads: function() {
    return 0;
  },
  emscripten_get_gamepad_status: function(index, gamepadState) {
    return {{{ cDefine('EMSCRIPTEN_RESULT_INVALID_PARAM') }}};
  },
  emscripten_set_gamepadconnected_callback_on_thread: function(userData, useCapture, callbackfunc,
                                                               targetThread) {
    return {{{ cDefine('EMSCRIPTEN_RESULT_SUCCESS') }}};
  },
  emscripten_set_gamepaddisconnected_callback_on_thread: function(userData, useCapture,
                                                                  callbackfunc, targetThread) {
    return {{{ cDefine('EMSCRIPTEN_RESULT_SUCCESS') }}};
  },

  // SDL 2's sound driver looks for a microphone in the navigator; this one offers none.
  $navigator: {},
  // SDL 2's sound driver makes "new AudioContext()"; a constructor that returns an object gives
  // that object.
  $AudioContext: function() {
    var node = {connect: function() {}, disconnect: function() {}};
    return {
      sampleRate: 44100,
      state: 'running',
      destination: {},
      createScriptProcessor: function() { return node; },
      resume: function() {},
      close: function() {},
    };
  },
  // Nothing to resume at a key press: node has no page and the context never stops.
  $autoResumeAudioContext: function(context) {},

  // The program's environment is the process's, as a native command's is (TMPDIR above all,
  // where the tool makes its run's directory), not the made-up one of a page.
  $ENV__postset: 'Object.assign(ENV, process.env);',
});
