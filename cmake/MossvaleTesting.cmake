# mossvale_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS gui])
# One GoogleTest executable registered with CTest. Tests that need a display or an
# OpenGL context carry the label "gui"; the test command runs them under xvfb-run
# when no display is set.
function(mossvale_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${MOSSVALE_ROOT})
  target_compile_definitions(${name} PRIVATE MOSSVALE_TEST_DATA_DIR="${MOSSVALE_ROOT}/tests/data"
    MOSSVALE_SHARED_DIR="${MOSSVALE_ROOT}/../shared")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# mossvale_add_library(NAME folder-relative sources... LIBS ...)
function(mossvale_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${MOSSVALE_ROOT} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()
