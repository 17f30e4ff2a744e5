# The browser build: the kit, the game and the examples as web pages, compiled by Emscripten.
# `make web` configures it with emcmake, pkg-config pointed at the WebAssembly raster libraries that
# tools/web/build-deps.sh builds from Debian's sources. Each program becomes a folder holding
# index.html, index.js, index.wasm and index.data (the two font files):
#
#   dovuvezuvir/          the game
#   examples/NAME/        each example
#   bench/play/           the play-loop benchmark, run in a browser by bench/web_bench.py
#
# The kit's GTK backend is left out; the page (kit/platform/web/) is the default backend, and the
# headless one is there as everywhere.

# pkg-config sees the prefix of tools/web/build-deps.sh and nothing else: the desktop's
# libraries of the same versions must never be picked up.
set(VELDO_WEB_DEPS "" CACHE PATH "The prefix tools/web/build-deps.sh printed")
if(NOT EXISTS "${VELDO_WEB_DEPS}/lib/pkgconfig/cairo.pc")
  message(FATAL_ERROR "VELDO_WEB_DEPS must name the prefix of tools/web/build-deps.sh; "
    "build the pages with `make web`")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${VELDO_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Emscripten's tools run on node and find their modules (acorn, ...) only through NODE_PATH here;
# the link steps get it whoever starts the build.
if(DEFINED ENV{NODE_PATH})
  set(VELDO_NODE_PATH "$ENV{NODE_PATH}" CACHE PATH "Where node finds Emscripten's modules")
else()
  set(VELDO_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds Emscripten's modules")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VELDO_NODE_PATH})
# WebAssembly has no position-independent code to speak of outside dynamic linking.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

find_package(PkgConfig REQUIRED)
# Static libraries only: the private dependencies (pixman, libpng, zlib) are linked as well.
pkg_check_modules(RASTER REQUIRED cairo cairo-ft freetype2 harfbuzz)
add_library(veldo_raster INTERFACE)
target_include_directories(veldo_raster INTERFACE ${RASTER_STATIC_INCLUDE_DIRS})
target_compile_options(veldo_raster INTERFACE ${RASTER_STATIC_CFLAGS_OTHER})
target_link_options(veldo_raster INTERFACE ${RASTER_STATIC_LDFLAGS})

# The font files are packed beside each page and read from there, exactly as the desktop reads
# them from /usr/share/fonts.
get_filename_component(VELDO_TEXT_FONT_NAME ${VELDO_TEXT_FONT_FILE} NAME)
get_filename_component(VELDO_FIXED_FONT_NAME ${VELDO_FIXED_FONT_FILE} NAME)
set(VELDO_WEB_TEXT_FONT /fonts/${VELDO_TEXT_FONT_NAME})
set(VELDO_WEB_FIXED_FONT /fonts/${VELDO_FIXED_FONT_NAME})

set(VELDO_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/kit/platform/web)

# ---- The kit -------------------------------------------------------------------------------------
file(GLOB VELDO_SOURCES CONFIGURE_DEPENDS kit/src/*.cpp kit/src/*.c
  kit/platform/*.cpp kit/platform/headless/*.cpp kit/platform/posix/*.cpp
  kit/platform/web/*.cpp)
add_library(veldo STATIC ${VELDO_SOURCES})
target_include_directories(veldo PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/kit/include)
# The kit is compiled for WebAssembly's 128-bit vectors and bulk memory instructions (in every
# browser since 2021-2023: Chrome 91, Firefox 89, Safari 16.4): the page converts every pixel of
# every frame for the canvas, and the vectors do it in a third of the time (the compiler uses them
# in the kit's other loops too); a copy of memory is one instruction rather than a call out to
# JavaScript (web_backend.cpp).
target_compile_options(veldo PRIVATE -msimd128 -mbulk-memory)
# The Ogg Vorbis decoder is compiled from Debian's stb_vorbis header (libstb-dev), as on the
# desktop, with the same change (cmake/PatchStbVorbis.cmake).
set(STB_VORBIS_IN /usr/include/stb/stb_vorbis.h CACHE FILEPATH "Debian's stb_vorbis.h")
set(STB_VORBIS_OUT ${CMAKE_BINARY_DIR}/stb/stb_vorbis.h)
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/PatchStbVorbis.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${STB_VORBIS_IN} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/PatchStbVorbis.cmake)
target_include_directories(veldo PRIVATE ${CMAKE_BINARY_DIR}/stb)
set_source_files_properties(kit/src/vorbis.c PROPERTIES COMPILE_OPTIONS "-w;-fwrapv")
target_link_libraries(veldo PUBLIC veldo_raster)
target_include_directories(veldo SYSTEM PRIVATE ${VELDO_STB_INCLUDE_DIR})
set_source_files_properties(kit/src/image_decode.cpp PROPERTIES COMPILE_OPTIONS -fwrapv)
target_compile_definitions(veldo PRIVATE
  VELDO_TEXT_FONT_FILE="${VELDO_WEB_TEXT_FONT}" VELDO_FIXED_FONT_FILE="${VELDO_WEB_FIXED_FONT}")

# Every program linked with the kit is a page. The kit waits by giving the browser its thread
# back: Asyncify unwinds the program's stack at the one import that sleeps and rewinds it when the
# wait ends. Every function that may be on the stack then must be instrumented, which Asyncify
# assumes of every function that makes an indirect call. The raster libraries' code is never on
# the stack when the kit waits (they call nothing that sleeps), so asyncify-remove.txt leaves it
# uninstrumented: the game's WebAssembly is 17% smaller and its play loop 10% faster for it
# (measured with bench/play), while every program's own code is instrumented as safely as before.
# The same holds for the memory allocator, which calls a function through a pointer only to run
# out of memory: left out too, it no longer makes every function that allocates instrumented, and
# the play loop draws 4% faster.
# The options of every page besides the files it names; the installed web kit's command
# (veldo-web-build) links with the same.
set(VELDO_WEB_PAGE_OPTIONS
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['veldo_web_sleep']"
  -sASYNCIFY_STACK_SIZE=16384
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  # Emscripten 3.1.6 fails to call its HTML minifier; the page is small anyway.
  -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")
target_link_options(veldo INTERFACE
  "SHELL:--shell-file ${VELDO_WEB_DIR}/shell.html"
  "SHELL:--js-library ${VELDO_WEB_DIR}/library_veldo.js"
  "SHELL:--js-library ${VELDO_WEB_DIR}/library_veldo_sound.js"
  "SHELL:--preload-file ${VELDO_TEXT_FONT_FILE}@${VELDO_WEB_TEXT_FONT}"
  "SHELL:--preload-file ${VELDO_FIXED_FONT_FILE}@${VELDO_WEB_FIXED_FONT}"
  -sASYNCIFY_REMOVE=@${VELDO_WEB_DIR}/asyncify-remove.txt
  ${VELDO_WEB_PAGE_OPTIONS})
set_property(TARGET veldo APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${VELDO_WEB_DIR}/shell.html ${VELDO_WEB_DIR}/library_veldo.js
  ${VELDO_WEB_DIR}/library_veldo_sound.js ${VELDO_WEB_DIR}/asyncify-remove.txt)

# A page of `target` in build-web/`folder`/index.html.
function(veldo_web_page target folder)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder})
endfunction()

# The picture files beside an example's source, packed into its page at the top of the page's
# file system, its working directory: kit_load_image("critter.png") finds them there as the
# desktop program finds them beside itself.
function(veldo_web_files target name)
  veldo_example_pictures(${name} pictures)
  foreach(picture ${pictures})
    get_filename_component(picture_name ${picture} NAME)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${picture}@/${picture_name}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${picture})
  endforeach()
endfunction()

# ---- The game ------------------------------------------------------------------------------------
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/VeldoPrograms.cmake)
veldo_add_game()
veldo_web_page(dovuvezuvir dovuvezuvir)
set(VELDO_WEB_PAGES "dovuvezuvir/")

# ---- Examples and the play-loop benchmark --------------------------------------------------------
veldo_add_examples()
foreach(name ${VELDO_EXAMPLES})
  # The examples' sound files, in the page's working directory as beside a desktop example.
  target_link_options(example_${name} PRIVATE
    "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/examples/sounds@/sounds")
  veldo_web_page(example_${name} examples/${name})
  veldo_web_files(example_${name} ${name})
  list(APPEND VELDO_WEB_PAGES "examples/${name}/")
endforeach()

add_executable(bench_play bench/play.cpp)
target_link_libraries(bench_play PRIVATE dovuvezuvir_game)
veldo_web_page(bench_play bench/play)

# ---- The picture decoder alone, for node ----------------------------------------------------------
# The same program as the desktop's tests build, run under node by tests/web/image_decode_identity.sh
# to show that the decoder gives the same pixels here: tests/image_decode_check.js, beside the pages.
add_executable(image_decode_check tests/web/image_decode_check.cpp kit/src/image_decode.cpp)
target_include_directories(image_decode_check SYSTEM PRIVATE ${VELDO_STB_INCLUDE_DIR})
target_link_options(image_decode_check PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(image_decode_check PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# ---- The index of the pages ----------------------------------------------------------------------
set(VELDO_WEB_LINKS "")
foreach(page ${VELDO_WEB_PAGES})
  string(APPEND VELDO_WEB_LINKS "    <li><a href=\"${page}\">${page}</a></li>\n")
endforeach()
configure_file(${VELDO_WEB_DIR}/index.html.in ${CMAKE_BINARY_DIR}/index.html @ONLY)

# ---- The web kit: what makes a programmer's own program a page -----------------------------------
# `make install` (cmake --install of this build, component web) and the veldo-web package install
# the kit's WebAssembly library, the raster libraries it links, its headers and the page's
# template and script under share/veldo/web, and the command veldo-web-build, which compiles and
# links a program with them into a page folder. Only Emscripten and the font files are needed
# besides.
include(GNUInstallDirs)
set(VELDO_WEB_KIT_DIR ${CMAKE_INSTALL_DATADIR}/veldo/web)
# Installing (make install, the package) takes the web kit as `make web` built it: it does not link
# every page again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
file(RELATIVE_PATH VELDO_WEB_KIT_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VELDO_WEB_KIT_DIR})

install(TARGETS veldo ARCHIVE DESTINATION ${VELDO_WEB_KIT_DIR}/lib COMPONENT web)
set(VELDO_WEB_RASTER_NAMES ${RASTER_STATIC_LIBRARIES})
list(REMOVE_DUPLICATES VELDO_WEB_RASTER_NAMES)
set(VELDO_WEB_RASTER_LIBRARIES "")
foreach(library ${VELDO_WEB_RASTER_NAMES})
  # The C library's own parts (libm) come with Emscripten.
  if(EXISTS ${VELDO_WEB_DEPS}/lib/lib${library}.a)
    file(REAL_PATH ${VELDO_WEB_DEPS}/lib/lib${library}.a archive)
    install(FILES ${archive} DESTINATION ${VELDO_WEB_KIT_DIR}/lib RENAME lib${library}.a
      COMPONENT web)
  endif()
  string(APPEND VELDO_WEB_RASTER_LIBRARIES " -l${library}")
endforeach()
string(STRIP "${VELDO_WEB_RASTER_LIBRARIES}" VELDO_WEB_RASTER_LIBRARIES)
install(DIRECTORY kit/include/veldo DESTINATION ${VELDO_WEB_KIT_DIR}/include COMPONENT web
  FILES_MATCHING PATTERN "*.h")
install(FILES ${VELDO_WEB_DIR}/shell.html ${VELDO_WEB_DIR}/library_veldo.js
  ${VELDO_WEB_DIR}/library_veldo_sound.js ${VELDO_WEB_DIR}/asyncify-remove.txt DESTINATION ${VELDO_WEB_KIT_DIR} COMPONENT web)

set(VELDO_WEB_PAGE_OPTIONS_SHELL "")
foreach(option ${VELDO_WEB_PAGE_OPTIONS})
  string(APPEND VELDO_WEB_PAGE_OPTIONS_SHELL "  \"${option}\" \\\n")
endforeach()
configure_file(cmake/veldo-web-build.in ${CMAKE_BINARY_DIR}/web-kit/veldo-web-build @ONLY)
# The libraries are WebAssembly objects of this Emscripten's compiler: the package of the web kit
# (cmake/VeldoPackage.cmake) asks for the same version.
file(WRITE ${CMAKE_BINARY_DIR}/web-kit/emscripten-version "${EMSCRIPTEN_VERSION}")
install(PROGRAMS ${CMAKE_BINARY_DIR}/web-kit/veldo-web-build DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT web)
