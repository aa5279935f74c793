# What `cmake --install` puts where, under CMAKE_INSTALL_PREFIX (and DESTDIR): the program,
# the udev rule, the man page (English, and in each language of the catalogues), bash
# completion and the documentation.
# udev reads its rules from <prefix>/lib/udev/rules.d, whatever the library folder is.
set(FLUSHUTIL_UDEV_RULES_DIR lib/udev/rules.d)
set(FLUSHUTIL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/flushutil)

# flushutil(1), written from the built program's --help and the template: the English page,
# and the same page in each language of the catalogues from --help in that language (the
# template's own text stays English). LANG empty: English.
function(flushutil_man_page page lang)
  set(language)
  set(depends)
  set(what "the man page flushutil.1")
  if(lang)
    set(language -DLANGUAGE=${lang})
    set(depends translations ${CMAKE_SOURCE_DIR}/po/${lang}.po)
    set(what "the ${lang} man page flushutil.1")
  endif()
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flushutil>
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/docs/flushutil.1.in -DOUTPUT=${page}
            -DVERSION=${PROJECT_VERSION}
            -DUDEV_RULES_DIR=${CMAKE_INSTALL_PREFIX}/${FLUSHUTIL_UDEV_RULES_DIR}
            -DDOC_DIR=${CMAKE_INSTALL_PREFIX}/${FLUSHUTIL_DOC_DIR} ${language}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS flushutil ${depends} ${CMAKE_SOURCE_DIR}/docs/flushutil.1.in
            ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing ${what} from flushutil --help")
endfunction()

set(FLUSHUTIL_MAN_PAGE ${CMAKE_BINARY_DIR}/man/flushutil.1)
flushutil_man_page(${FLUSHUTIL_MAN_PAGE} "")
set(FLUSHUTIL_MAN_PAGES ${FLUSHUTIL_MAN_PAGE})
foreach(lang IN LISTS FLUSHUTIL_LANGUAGES)
  set(page ${CMAKE_BINARY_DIR}/man/${lang}/flushutil.1)
  flushutil_man_page(${page} ${lang})
  list(APPEND FLUSHUTIL_MAN_PAGES ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  if(BUILD_TESTING)
    # The page is there and shows the language's --help, not the English one.
    add_test(NAME man_page_${lang}
             COMMAND ${CMAKE_COMMAND} -DCHECK=1 -DPROGRAM=$<TARGET_FILE:flushutil>
                     -DOUTPUT=${page} -DLANGUAGE=${lang} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake)
  endif()
endforeach()
add_custom_target(man_page ALL DEPENDS ${FLUSHUTIL_MAN_PAGES})
if(BUILD_TESTING)
  # How the page is written from --help in each form a translation gives it, and what stops
  # the build, against a stand-in program.
  add_test(NAME man_page_from_help
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/man_page/man_page_test.sh ${CMAKE_SOURCE_DIR})
endif()

install(TARGETS flushutil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES contrib/udev/70-flushutil.rules DESTINATION ${FLUSHUTIL_UDEV_RULES_DIR})
install(FILES ${FLUSHUTIL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES contrib/bash-completion/flushutil
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES README.md DESTINATION ${FLUSHUTIL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${FLUSHUTIL_DOC_DIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.txt" PATTERN "*.png")

# The desktop window's launcher and icon, and the firmware file's type (recognised by its
# magic number), which the launcher opens: a file manager offers it for firmware files.
install(FILES ${FLUSHUTIL_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES contrib/mime/flushutil.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES contrib/flushutil.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
