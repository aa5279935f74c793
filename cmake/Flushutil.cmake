# flushutil_test(NAME SOURCES a.cpp b.cpp... [LIBS lib...])
# One GoogleTest executable; its tests are registered with CTest one by one.
function(flushutil_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
