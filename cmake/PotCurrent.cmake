# Fails when po/flushutil.pot is not what the sources give: writes the template afresh into
# OUTPUT and compares the two, their source references ("#:" lines, which move with every
# edit of a file) left out. Run as `cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
# -P PotCurrent.cmake`.
include(${CMAKE_CURRENT_LIST_DIR}/Pot.cmake)
function(without_references path out)
  file(STRINGS ${path} lines)
  list(FILTER lines EXCLUDE REGEX "^#:")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
without_references(${OUTPUT} fresh)
without_references(${SOURCE_DIR}/po/flushutil.pot committed)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "po/flushutil.pot is not what the sources give: run "
                      "`cmake --build <build folder> --target pot` and commit it, then merge it "
                      "into each language (README.md, \"Adding a language\")")
endif()
