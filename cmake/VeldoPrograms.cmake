# The game and the examples, made of the same sources by every build (the desktop's, the pages',
# the Windows one), included by each after it has made the kit's library `veldo`. Each build then
# makes the targets its own kind of program: a page, a program with its icon, ...

# The game's code, its two mains aside, as the library dovuvezuvir_game, and the game,
# dovuvezuvir.
function(veldo_add_game)
  file(GLOB sources CONFIGURE_DEPENDS game/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/(main|replay_main)\\.cpp$")
  add_library(dovuvezuvir_game STATIC ${sources})
  target_include_directories(dovuvezuvir_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/game)
  target_link_libraries(dovuvezuvir_game PUBLIC veldo)
  add_executable(dovuvezuvir game/main.cpp)
  target_link_libraries(dovuvezuvir PRIVATE dovuvezuvir_game)
endfunction()

# Every examples/NAME/main.cpp as the program example_NAME, linked with the kit; VELDO_EXAMPLES
# lists the names.
function(veldo_add_examples)
  file(GLOB dirs CONFIGURE_DEPENDS LIST_DIRECTORIES true examples/*)
  set(names "")
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/main.cpp)
      get_filename_component(name ${dir} NAME)
      add_executable(example_${name} ${dir}/main.cpp)
      target_link_libraries(example_${name} PRIVATE veldo)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(VELDO_EXAMPLES ${names} PARENT_SCOPE)
endfunction()

# The pictures beside the example NAME's source, into the variable `out`.
function(veldo_example_pictures name out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/examples/${name})
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/*.png ${dir}/*.jpg ${dir}/*.gif ${dir}/*.bmp)
  set(${out} ${pictures} PARENT_SCOPE)
endfunction()

# Copies every example's pictures into `folder`, beside the programs, where the kit finds them
# from any working directory. The programs share the folder, so no two pictures may share a name.
function(veldo_copy_example_pictures folder)
  set(copied "")
  foreach(name ${VELDO_EXAMPLES})
    veldo_example_pictures(${name} pictures)
    foreach(picture ${pictures})
      get_filename_component(picture_name ${picture} NAME)
      if(picture_name IN_LIST copied)
        message(FATAL_ERROR "two examples have a picture named ${picture_name}")
      endif()
      list(APPEND copied ${picture_name})
      configure_file(${picture} ${folder}/${picture_name} COPYONLY)
    endforeach()
  endforeach()
endfunction()

# Copies the examples' sound files into `folder`/sounds, beside the programs, where the kit looks
# for them.
function(veldo_copy_example_sounds folder)
  file(GLOB sounds CONFIGURE_DEPENDS examples/sounds/*.wav examples/sounds/*.ogg)
  foreach(sound ${sounds})
    get_filename_component(name ${sound} NAME)
    configure_file(${sound} ${folder}/sounds/${name} COPYONLY)
  endforeach()
endfunction()
