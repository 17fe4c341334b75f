# The browser program: the desktop flavour linked as a page (corvanth.js, corvanth.wasm, the data
# package corvanth.data and index.html, side by side in the build directory), and the replay tool
# under node.

# The game's loops block; at every wait (SDL_Delay, through the sleep source) ASYNCIFY unwinds the
# program's stack and gives the browser its turn, then winds it back. The waits are reached through
# the sources' table of function pointers, so every indirect call may unwind (the default).
# AUTO_JS_LIBRARIES=0 keeps emscripten's own SDL, written in JavaScript, out of the link: a name the
# stack lacks fails the link instead of binding to it.
set_target_properties(corvanth PROPERTIES SUFFIX ".js")
target_link_options(corvanth PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072 -sAUTO_JS_LIBRARIES=0
  # The rest until the page's next event (platform/window_wait.cpp) unwinds as a sleep does.
  -sASYNCIFY_IMPORTS=wait_for_page_event
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  # SDL 2's sound calls two functions of emscripten's library from its JavaScript, which are
  # linked only when named (library-functions.json; a file, since make would mangle their "$").
  # autoResumeAudioContext starts the sound at the player's first key or click if the browser
  # held it back.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-functions.json
  # corvanth.js.symbols: the imports' names, which the release build shortens in the .wasm.
  --emit-symbol-map
  # The page starts the game on the first key or click (sound is allowed only after one), and
  # shows its end page when main returns.
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=callMain
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/Data@/Data"
  # The program's directory kept in the browser's storage across reloads.
  -lidbfs.js "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  # Two definitions of one name (SDL 1.2's and SDL 2's) must not pass with a warning.
  -Wl,--fatal-warnings)
set_property(TARGET corvanth APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/Data
                                                          ${CMAKE_SOURCE_DIR}/web/storage.js)
# Nothing of emscripten's SDL stand-ins may have been linked in: no SDL, SDL_mixer, SDL_ttf or
# SDL_image name is left for the page's JavaScript to give.
add_custom_command(TARGET corvanth POST_BUILD
  COMMAND sh ${CMAKE_SOURCE_DIR}/web/check-imports $<TARGET_FILE_DIR:corvanth>/corvanth.wasm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html
          $<TARGET_FILE_DIR:corvanth>/index.html
  VERBATIM)

if(TARGET corvanth-replay)
  # Under node, reading Data/ and writing where the host's files are. corvanth-replay beside it
  # starts it, so that it is run as the native tool is.
  set_target_properties(corvanth-replay PROPERTIES SUFFIX ".js")
  # The .wasm is read from the disk and compiled at once: newer nodes have a fetch that the loader
  # would try on a file's path.
  # node-library.js gives what SDL 2 asks of the page, as a tool of the host needs it: no
  # gamepads, a silent Web Audio, the process's environment (node-library-functions.json: the
  # names its sound driver's JavaScript uses, linked only when named).
  target_link_options(corvanth-replay PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
    --js-library ${CMAKE_SOURCE_DIR}/web/node-library.js
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/node-library-functions.json)
  set_property(TARGET corvanth-replay APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/web/node-library.js
               ${CMAKE_SOURCE_DIR}/web/node-library-functions.json)
  set(replay_starter ${CMAKE_BINARY_DIR}/tools/replay/corvanth-replay)
  file(WRITE ${replay_starter} "#!/bin/sh\nexec node \"$(dirname \"$0\")/corvanth-replay.js\" \"$@\"\n")
  file(CHMOD ${replay_starter} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
