# The Windows build: the kit, the game and the examples as 64-bit Windows programs, cross-compiled
# with mingw-w64. `make windows` configures it with the toolchain file
# cmake/windows/mingw-w64-x86_64.cmake, pkg-config pointed at the raster libraries that
# tools/web/build-deps.sh builds for Windows from Debian's sources. Everything lands in the build
# folder's top level, beside the fonts the programs read:
#
#   dovuvezuvir.exe, dovuvezuvir-replay.exe   the game and its replay tool
#   events.exe, paint.exe, ...                the examples
#   fonts/                                    the Liberation fonts of the canvas and the log
#   libveldo.a, include/veldo/                the kit, for programs of one's own
#
# Each program is linked statically (the C and C++ runtimes and the raster libraries included), so
# it runs on a bare Windows with nothing beside it but the fonts, and carries the game's icon and
# its version information. The Windows backend (kit/platform/win32/) is the default; the headless
# one is there as everywhere. With VELDO_BUILD_TESTS the kit's and the game's unit tests are built
# too, and CTest runs them under Wine.

set(VELDO_WIN_DEPS "" CACHE PATH "The prefix tools/web/build-deps.sh windows printed")
if(NOT EXISTS "${VELDO_WIN_DEPS}/lib/pkgconfig/cairo.pc")
  message(FATAL_ERROR "VELDO_WIN_DEPS must name the prefix of tools/web/build-deps.sh windows; "
    "build the Windows programs with `make windows`")
endif()
# pkg-config sees that prefix and nothing else: the desktop's libraries must never be picked up.
set(ENV{PKG_CONFIG_LIBDIR} "${VELDO_WIN_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
enable_language(RC)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RASTER REQUIRED cairo cairo-ft freetype2 harfbuzz)
add_library(veldo_raster INTERFACE)
target_include_directories(veldo_raster INTERFACE ${RASTER_STATIC_INCLUDE_DIRS})
target_compile_options(veldo_raster INTERFACE ${RASTER_STATIC_CFLAGS_OTHER})
# As libraries, after the objects that use them: the linker takes static archives in order.
target_link_libraries(veldo_raster INTERFACE ${RASTER_STATIC_LDFLAGS})

# GCC 12 sees overlapping copies in std::string's own code where there are none (its bug 105329)
# when the Windows headers' inlining lets it look that far.
add_compile_options(-Wno-restrict)

# The C library's printf family as C99 and POSIX have it (%zu, %lld, the same digits of a double),
# not the older one of Windows's own runtime, so that every log line is written as on Linux.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

# No DLL beside a program: the C and C++ runtimes and the threads library are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# A release's programs carry no symbols (a third of their size).
add_link_options($<$<CONFIG:Release>:-s>)

# The font files are copied beside the programs; the kit reads them from the program's folder.
get_filename_component(VELDO_TEXT_FONT_NAME ${VELDO_TEXT_FONT_FILE} NAME)
get_filename_component(VELDO_FIXED_FONT_NAME ${VELDO_FIXED_FONT_FILE} NAME)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fonts)
configure_file(${VELDO_TEXT_FONT_FILE} ${CMAKE_BINARY_DIR}/fonts/${VELDO_TEXT_FONT_NAME} COPYONLY)
configure_file(${VELDO_FIXED_FONT_FILE} ${CMAKE_BINARY_DIR}/fonts/${VELDO_FIXED_FONT_NAME}
  COPYONLY)

# ---- The kit -------------------------------------------------------------------------------------
file(GLOB VELDO_SOURCES CONFIGURE_DEPENDS kit/src/*.cpp kit/src/*.c
  kit/platform/*.cpp kit/platform/headless/*.cpp kit/platform/win32/*.cpp)
add_library(veldo STATIC ${VELDO_SOURCES})
target_include_directories(veldo PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/kit/include>)
# The Ogg Vorbis decoder is compiled from Debian's stb_vorbis header (libstb-dev), as on Linux,
# with the same change (cmake/PatchStbVorbis.cmake), so that a sound decodes to the same samples.
set(STB_VORBIS_IN /usr/include/stb/stb_vorbis.h CACHE FILEPATH "Debian's stb_vorbis.h")
set(STB_VORBIS_OUT ${CMAKE_BINARY_DIR}/stb/stb_vorbis.h)
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/PatchStbVorbis.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${STB_VORBIS_IN} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/PatchStbVorbis.cmake)
target_include_directories(veldo PRIVATE ${CMAKE_BINARY_DIR}/stb)
set_source_files_properties(kit/src/vorbis.c PROPERTIES COMPILE_OPTIONS "-w;-fwrapv")
# Cairo's build checks its buffers with _FORTIFY_SOURCE, whose checks mingw-w64 keeps in libssp.
target_link_libraries(veldo PUBLIC veldo_raster user32 gdi32 winmm ssp)
# <windows.h> without the parts the kit never uses, and without its min and max macros, which
# would break std::min and std::max.
target_compile_definitions(veldo PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
  VELDO_TEXT_FONT_FILE="fonts/${VELDO_TEXT_FONT_NAME}"
  VELDO_FIXED_FONT_FILE="fonts/${VELDO_FIXED_FONT_NAME}")
# The picture decoder, as on Linux (CMakeLists.txt).
target_include_directories(veldo SYSTEM PRIVATE ${VELDO_STB_INCLUDE_DIR})
set_source_files_properties(kit/src/image_decode.cpp PROPERTIES COMPILE_OPTIONS -fwrapv)
set_target_properties(veldo PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The public headers beside the library, for a program of one's own.
foreach(header kit.h replay.h headless.h)
  configure_file(kit/include/veldo/${header} ${CMAKE_BINARY_DIR}/include/veldo/${header} COPYONLY)
endforeach()

# ---- Resources -----------------------------------------------------------------------------------
# The game's icon at the sizes Windows shows (the largest kept as PNG inside the icon file).
set(VELDO_ICON_FILE ${CMAKE_BINARY_DIR}/resources/dovuvezuvir.ico)
set(VELDO_ICON_SIZES 16 24 32 48 64 256)
set(VELDO_ICON_PNGS "")
foreach(size ${VELDO_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/resources/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND rsvg-convert -w ${size} -h ${size} -o ${png}
            ${CMAKE_CURRENT_SOURCE_DIR}/data/dovuvezuvir.svg
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/dovuvezuvir.svg VERBATIM)
  list(APPEND VELDO_ICON_PNGS ${png})
endforeach()
list(POP_BACK VELDO_ICON_PNGS VELDO_ICON_LARGEST)
add_custom_command(OUTPUT ${VELDO_ICON_FILE}
  COMMAND icotool --create --output=${VELDO_ICON_FILE} ${VELDO_ICON_PNGS}
          --raw=${VELDO_ICON_LARGEST}
  DEPENDS ${VELDO_ICON_PNGS} ${VELDO_ICON_LARGEST} VERBATIM)
add_custom_target(veldo_icon DEPENDS ${VELDO_ICON_FILE})

# A program with the icon, its manifest and its version information: `subsystem` is "gui" for a
# program with windows (no console opens with it) or "console" for one run from a console.
function(veldo_windows_program target name description subsystem)
  set(VELDO_RC_NAME ${name})
  set(VELDO_RC_FILE ${name}.exe)
  set(VELDO_RC_DESCRIPTION ${description})
  set(VELDO_MANIFEST_FILE ${CMAKE_BINARY_DIR}/resources/${name}.manifest)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/program.manifest.in
    ${VELDO_MANIFEST_FILE} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/resources/${name}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${VELDO_ICON_FILE};${VELDO_MANIFEST_FILE}")
  add_dependencies(${target} veldo_icon)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(subsystem STREQUAL "gui")
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()

# ---- The game ------------------------------------------------------------------------------------
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/VeldoPrograms.cmake)
veldo_add_game()
veldo_windows_program(dovuvezuvir dovuvezuvir "DOVUVEZUVIR, the bug-swatting game" gui)
add_executable(dovuvezuvir-replay game/replay_main.cpp)
target_link_libraries(dovuvezuvir-replay PRIVATE dovuvezuvir_game)
veldo_windows_program(dovuvezuvir-replay dovuvezuvir-replay
  "Replays a DOVUVEZUVIR script without a display" console)

# ---- Examples ------------------------------------------------------------------------------------
veldo_add_examples()
foreach(name ${VELDO_EXAMPLES})
  veldo_windows_program(example_${name} ${name} "A VELDO example: ${name}" gui)
endforeach()
veldo_copy_example_pictures(${CMAKE_BINARY_DIR})
veldo_copy_example_sounds(${CMAKE_BINARY_DIR})

# ---- Benchmarks ----------------------------------------------------------------------------------
# The one benchmark that measures the platform rather than the shared code: the ticks a program
# receives and the CPU it uses in real windows (bench/windows_bench.sh runs it under Wine).
option(VELDO_BUILD_BENCH "Build the Windows benchmark bench/ticks.cpp" OFF)
if(VELDO_BUILD_BENCH)
  add_executable(bench_ticks bench/ticks.cpp)
  target_link_libraries(bench_ticks PRIVATE veldo)
  set_target_properties(bench_ticks PROPERTIES OUTPUT_NAME ticks
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  foreach(font ${VELDO_TEXT_FONT_NAME} ${VELDO_FIXED_FONT_NAME})
    configure_file(${CMAKE_BINARY_DIR}/fonts/${font} ${CMAKE_BINARY_DIR}/bench/fonts/${font} COPYONLY)
  endforeach()
endif()

# ---- Tests ---------------------------------------------------------------------------------------
# Every test program runs under Wine, in a prefix of the build's own made by the first of them.
set(VELDO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_SOURCE_DIR}/tools/windows/wine-run.sh ${VELDO_WINE_PREFIX})
if(VELDO_BUILD_TESTS)
  include(cmake/windows/VeldoWindowsTests.cmake)
endif()
