# Writes the translation template OUTPUT from the sources named in po/POTFILES and the
# launcher's texts (contrib/flushutil.desktop). Run as `cmake -DSOURCE_DIR=... -DOUTPUT=...
# -DVERSION=... -P Pot.cmake`. The template carries no creation date, so that it changes
# only when a text does.
file(STRINGS ${SOURCE_DIR}/po/POTFILES lines)
set(sources)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  list(APPEND sources ${line})
endforeach()
# The sources' texts first, then the launcher's joined to them.
execute_process(
  COMMAND xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_
          --add-comments=TRANSLATORS: --package-name=flushutil --package-version=${VERSION}
          --msgid-bugs-address=devel@flushutil.example.org
          --sort-by-file -o ${OUTPUT}.new ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext could not read the sources")
endif()
execute_process(
  COMMAND xgettext --language=Desktop --join-existing --package-name=flushutil
          --package-version=${VERSION} --msgid-bugs-address=devel@flushutil.example.org
          -o ${OUTPUT}.new contrib/flushutil.desktop
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext could not read the launcher")
endif()
file(READ ${OUTPUT}.new pot)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" pot "${pot}")
file(WRITE ${OUTPUT} "${pot}")
file(REMOVE ${OUTPUT}.new)
