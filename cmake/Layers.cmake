# A layer's headers are included as "<folder>/Name.h" through a folder that holds that
# layer alone. A target sees only its own layer and the layers it links, so including
# a header of a higher layer fails to build instead of tying the layers together.
function(quaverly_layer_headers target folder)
  set(dir ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# Every layer has code: a folder that lost its sources, or a misspelt one, stops the
# configuration instead of leaving a layer out of the programs.
function(quaverly_sources out folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "No sources in ${folder}")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A layer is a folder of sources under src/ that becomes one library target; its
# sources are found by glob so that adding a file needs no edit here.
function(quaverly_layer target folder)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  quaverly_sources(sources ${CMAKE_SOURCE_DIR}/src/${folder})
  add_library(${target} STATIC ${sources})
  quaverly_layer_headers(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()

# One test program per folder under tests/; each test case is its own ctest test.
function(quaverly_test_folder name folder)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  quaverly_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} quaverly_test_support GTest::gtest GTest::gmock
    GTest::gtest_main)
  # The tests' environment goes through `env` as the launcher: gtest_discover_tests
  # would flatten an ENVIRONMENT list so that only its first entry took effect.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QUAVERLY_PROGRAM_DIR=${QUAVERLY_PROGRAM_DIR};QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=disk;SDL_DISKAUDIODELAY=0")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${name}
    TIMEOUT 300)
endfunction()
