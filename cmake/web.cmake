# The browser build, with Debian's Emscripten (emcmake cmake -S . -B build/web): the same program
# code on the web device (platform/web/), the static site (web/) in build/web/site and its zip (the
# package target); and a wasm build of the recording device that the exactness test runs under
# node.

# Debian's emscripten optimises a link with its JS optimiser, which needs Debian's acorn.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# quarnel_core and the in-memory DirectDraw come from the top-level CMakeLists.txt.
add_subdirectory(platform/record)
add_subdirectory(platform/web)
add_subdirectory(web)
