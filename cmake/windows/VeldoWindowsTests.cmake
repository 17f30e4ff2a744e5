# The Windows build's own tests, run by CTest under Wine (CMAKE_CROSSCOMPILING_EMULATOR): the kit's
# and the game's unit tests, and the replays that must draw what the Linux programs draw. The tests
# of real windows under Wine are the Linux build's (tests/windows/), which compare the Windows
# programs with the Linux ones.
#
# Left out on Windows, each for a reason (the rest of each file runs):
# - script_safety_test: RecordingSurvivesTheProgramBeingKilled and the ScriptSignalTest cases fork
#   the test and signal the copy; Windows has no fork and no signal sent from outside. The real
#   windows' tests under Wine end a recording game by its close box and by Ctrl+C instead. The
#   named pipe and the device named VELDO.SCR: Windows keeps pipes and devices out of folders.
# - window_test: ClosingGivesTheSignalsBackTheirDefaultHandling forks too.
# - tests/replay/contract_test.sh and hostile_test.sh: they check the replay tool's handling of
#   POSIX files (permissions, links, named pipes, devices); its arguments and messages are the
#   same code on every system.
# - the fuzzer: clang's libFuzzer has no Windows build here; it fuzzes the same reader on Linux.

enable_testing()

# GoogleTest from Debian's source package (googletest), built for Windows with the tests.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The programs under Wine see this machine's files on drive Z:.
set(VELDO_WINE_SOURCE_DIR "Z:${CMAKE_CURRENT_SOURCE_DIR}")

file(GLOB KIT_TEST_SOURCES CONFIGURE_DEPENDS tests/kit/*.cpp)
add_executable(kit_tests ${KIT_TEST_SOURCES} kit/platform/web/web_keys.cpp)
target_include_directories(kit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kit)
# The image tests write their own PNG files with zlib, the raster libraries' own.
pkg_check_modules(WIN_ZLIB REQUIRED zlib)
target_include_directories(kit_tests SYSTEM PRIVATE ${WIN_ZLIB_STATIC_INCLUDE_DIRS})
target_link_libraries(kit_tests PRIVATE veldo GTest::gtest GTest::gtest_main
  ${WIN_ZLIB_STATIC_LDFLAGS})
target_compile_definitions(kit_tests PRIVATE VELDO_SOURCE_DIR="${VELDO_WINE_SOURCE_DIR}"
  VELDO_TEST_DATA="${VELDO_WINE_SOURCE_DIR}/tests/data")
set_target_properties(kit_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

file(GLOB GAME_TEST_SOURCES CONFIGURE_DEPENDS tests/game/*.cpp)
add_executable(game_tests ${GAME_TEST_SOURCES})
target_include_directories(game_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kit)
target_link_libraries(game_tests PRIVATE dovuvezuvir_game GTest::gtest GTest::gtest_main)
target_compile_definitions(game_tests PRIVATE
  VELDO_TEST_DATA="${VELDO_WINE_SOURCE_DIR}/tests/data")
set_target_properties(game_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# The test programs read the fonts from beside them, as every program of the build does.
foreach(font ${VELDO_TEXT_FONT_FILE} ${VELDO_FIXED_FONT_FILE})
  get_filename_component(name ${font} NAME)
  configure_file(${font} ${CMAKE_BINARY_DIR}/tests/fonts/${name} COPYONLY)
endforeach()

# Each test program runs whole in one Wine process: starting Wine for every test case would cost
# far more than the tests. A failure names the test case that failed.
foreach(tests kit_tests game_tests)
  add_test(NAME windows.${tests} COMMAND ${tests} --gtest_brief=1)
  set_tests_properties(windows.${tests} PROPERTIES LABELS unit TIMEOUT 900)
endforeach()

# The replays of the Windows tools, run by the same scripts as the Linux ones through a wrapper
# that starts them under Wine: the golden scripts give the golden logs byte for byte and the golden
# pictures pixel for pixel (the Linux replay tool's, pinned), and the example games replay to the
# pictures they ended on in their real Linux windows.
set(VELDO_WINE_RUNNER ${CMAKE_BINARY_DIR}/wine-run)
file(WRITE ${VELDO_WINE_RUNNER}
  "#!/bin/sh\n# Runs a program of this build under Wine.\n"
  "exec bash '${CMAKE_CURRENT_SOURCE_DIR}/tools/windows/wine-run.sh' '${VELDO_WINE_PREFIX}' \"$@\"\n")
file(CHMOD ${VELDO_WINE_RUNNER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_test(NAME windows.replay_golden
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/replay/golden_test.sh
          $<TARGET_FILE:dovuvezuvir-replay> ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
add_test(NAME windows.examples_replay
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/examples/replay_test.sh
          ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set_tests_properties(windows.replay_golden windows.examples_replay PROPERTIES LABELS unit
  TIMEOUT 600 ENVIRONMENT "VELDO_RUNNER=${VELDO_WINE_RUNNER}")

# The menu probe of the real-window tests (tests/windows/): it reads a running program's windows
# and menus through the reader it loads into that program.
add_executable(menu_probe tests/windows/menu_probe.cpp)
add_library(menu_probe_reader SHARED tests/windows/menu_probe_reader.cpp)
set_target_properties(menu_probe menu_probe_reader PROPERTIES PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
