# flushutil_test(NAME SOURCES a.cpp b.cpp... [LIBS lib...])
# One GoogleTest executable; its tests are registered with CTest one by one.
function(flushutil_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# flushutil_room(TARGET ROOM)
# ROOM's headers, included as "ROOM/header.h", for TARGET and every target that links it.
# The room's include root in the build tree holds only a link to the room's folder, so a
# library sees no header of a room it does not link.
function(flushutil_room target room)
  set(root ${CMAKE_BINARY_DIR}/rooms/${room})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room} ${root}/${room} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
