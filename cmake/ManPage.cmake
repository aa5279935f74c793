# Writes the man page flushutil(1) from the program's own --help and the page's template
# (docs/flushutil.1.in), so that the synopsis, the options and the exit statuses of the page
# are the ones the program prints. Run at build time:
#   cmake -DPROGRAM=bin/flushutil -DTEMPLATE=docs/flushutil.1.in -DOUTPUT=flushutil.1
#         -DVERSION=0.1.0 -DUDEV_RULES_DIR=/usr/lib/udev/rules.d -DDOC_DIR=...
#         [-DLANGUAGE=de] -P ManPage.cmake
# With LANGUAGE, the page in that language: what comes from --help is the program's text in
# it (its catalogue, as LANGUAGE=<lang> in a UTF-8 locale chooses it), the template's own
# text stays as written; the page is UTF-8 and says so on its first line, for man and groff.
# Its options and exit statuses must be the English page's, or the build stops.
# A line of --help that it cannot place, or an option that the template names and --help
# does not know, stops the build: the page never shows less, or other, than the program.
#
# With -DCHECK=1 (and PROGRAM, OUTPUT, LANGUAGE) it writes nothing and checks the page
# written for LANGUAGE: it exists, and its synopsis and description are the ones of --help
# in that language, not the English ones.
cmake_minimum_required(VERSION 3.20)

# Text for roff: backslashes and hyphens escaped, a leading dot or quote made literal.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    string(PREPEND text "\\&")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An option's synopsis in bold, its argument in italics: "--bundle PATH", "--simulate[=SCENARIO]".
function(roff_option out spec)
  string(REGEX MATCH "^-[^ []*" name "${spec}")
  string(LENGTH "${name}" length)
  string(SUBSTRING "${spec}" ${length} -1 argument)
  roff_text(name "${name}")
  set(text "\\fB${name}\\fR")
  if(argument MATCHES "^\\[=(.*)\\]$")
    string(APPEND text "[=\\fI${CMAKE_MATCH_1}\\fR]")
  elseif(argument MATCHES "^ (.+)$")
    string(APPEND text " \\fI${CMAKE_MATCH_1}\\fR")
  elseif(NOT argument STREQUAL "")
    message(FATAL_ERROR "man page: cannot read the option \"${spec}\" of --help")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program's --help in `language` (empty: English, whatever the language of the one who
# builds).
function(help_text out language)
  set(ENV{LANGUAGE} "${language}")
  set(ENV{LC_ALL} "C.UTF-8")
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "man page: LANGUAGE=${language} ${PROGRAM} --help exited with ${status}")
  endif()
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# In a language whose words are not set apart by spaces (Japanese, Chinese), a line break
# of --help between two of its characters is no space: the roff text so far ends with \c,
# which joins the next line to it. A character outside printable ASCII stands for one of
# the language's.
function(join_lines out text next)
  if(LANGUAGE MATCHES "^(ja|zh)" AND text MATCHES "[^ -~]\n$" AND next MATCHES "^[^ -~]")
    string(LENGTH "${text}" length)
    math(EXPR length "${length} - 1")
    string(SUBSTRING "${text}" 0 ${length} text)
    string(APPEND text "\\c\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# --help is: the usage line ("<usage>: flushutil <arguments>"), a paragraph that describes
# the program, a blank line, the options (each "  --name [ARG]  text", continued by deeper
# indented lines), a blank line, and the exit statuses: a heading ending in a colon, then
# "N text" for each status, apart by ";" (a line break may follow it) or on lines of their
# own. The parts, for roff, go to HELP_SYNOPSIS, HELP_DESCRIPTION, HELP_OPTIONS and
# HELP_EXIT_STATUS; the options' names and the statuses' numbers to HELP_OPTION_NAMES and
# HELP_EXIT_CODES.
function(parse_help help)
  set(section usage)
  set(synopsis "")
  set(description "")
  set(options "")
  set(option_names "")
  set(exit_text "")
  # Line by line, not as a CMake list: a bracket in the text would join list items.
  while(NOT help STREQUAL "")
    string(FIND "${help}" "\n" end)
    if(end EQUAL -1)
      set(line "${help}")
      set(help "")
    else()
      string(SUBSTRING "${help}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${help}" ${end} -1 help)
    endif()
    if(section STREQUAL "usage")
      string(FIND "${line}" " flushutil " at)
      if(at EQUAL -1)
        message(FATAL_ERROR "man page: --help does not start with its usage line: \"${line}\"")
      endif()
      math(EXPR at "${at} + 11")
      string(SUBSTRING "${line}" ${at} -1 arguments)
      roff_text(arguments "${arguments}")
      # "[options] [FILE]": the bracketed words are arguments, in italics.
      string(REGEX REPLACE "\\[([^]]+)\\]" "[\\\\fI\\1\\\\fR]" arguments "${arguments}")
      set(synopsis ".B flushutil\n${arguments}")
      set(section description)
    elseif(section STREQUAL "exit")
      string(APPEND exit_text "\n${line}")
    elseif(line STREQUAL "")
      if(section STREQUAL "description")
        set(section options)
      endif()
    elseif(section STREQUAL "description")
      roff_text(text "${line}")
      join_lines(description "${description}" "${text}")
      string(APPEND description "${text}\n")
    elseif(section STREQUAL "options" AND line MATCHES "^  (-[^ ]*( [^ ]+)*)(  +(.*))?$")
      set(text "${CMAKE_MATCH_4}")
      set(spec "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "[ []+.*$" "" name "${spec}")
      list(APPEND option_names "${name}")
      roff_option(spec "${spec}")
      roff_text(text "${text}")
      string(APPEND options ".TP\n${spec}\n${text}\n")
    elseif(section STREQUAL "options" AND line MATCHES "^   +(.*)$")
      roff_text(text "${CMAKE_MATCH_1}")
      join_lines(options "${options}" "${text}")
      string(APPEND options "${text}\n")
    elseif(section STREQUAL "options" AND line MATCHES "^[^0-9]*[:：] *(0 .*)$")
      # The heading ("Exit status:", or ending in a full-width colon), then the first status.
      set(section exit)
      set(exit_text "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "man page: cannot place this line of --help: \"${line}\"")
    endif()
  endwhile()
  if(options STREQUAL "" OR exit_text STREQUAL "")
    message(FATAL_ERROR "man page: --help lists no options or no exit status")
  endif()

  # Each status a tagged paragraph: "N text" up to the next "; M " or line that starts with
  # "M ". The text ends with a full stop where --help's does.
  string(STRIP "${exit_text}" exit_text)
  set(stop "")
  if(exit_text MATCHES "\\.$")
    set(stop ".")
    string(REGEX REPLACE "\\.$" "" exit_text "${exit_text}")
  endif()
  set(exit_status "")
  set(exit_codes "")
  while(NOT exit_text STREQUAL "")
    if(NOT exit_text MATCHES "^([0-9]+) ")
      message(FATAL_ERROR "man page: cannot read the exit status \"${exit_text}\" of --help")
    endif()
    set(code "${CMAKE_MATCH_1}")
    string(REGEX MATCH "( ?;[ \n]+|\n)[0-9]+ " separator "${exit_text}")
    if(separator STREQUAL "")
      set(item "${exit_text}")
      set(exit_text "")
    else()
      string(FIND "${exit_text}" "${separator}" end)
      string(SUBSTRING "${exit_text}" 0 ${end} item)
      string(REGEX REPLACE "[0-9]+ $" "" separator "${separator}")
      string(LENGTH "${separator}" length)
      math(EXPR end "${end} + ${length}")
      string(SUBSTRING "${exit_text}" ${end} -1 exit_text)
    endif()
    string(REGEX REPLACE "^[0-9]+ " "" item "${item}")
    string(REPLACE "\n" " " item "${item}")
    string(STRIP "${item}" item)
    roff_text(text "${item}")
    list(APPEND exit_codes "${code}")
    string(APPEND exit_status ".TP\n.B ${code}\n${text}${stop}\n")
  endwhile()

  set(HELP_SYNOPSIS "${synopsis}" PARENT_SCOPE)
  set(HELP_DESCRIPTION "${description}" PARENT_SCOPE)
  set(HELP_OPTIONS "${options}" PARENT_SCOPE)
  set(HELP_OPTION_NAMES "${option_names}" PARENT_SCOPE)
  set(HELP_EXIT_STATUS "${exit_status}" PARENT_SCOPE)
  set(HELP_EXIT_CODES "${exit_codes}" PARENT_SCOPE)
endfunction()

# The first line of the page in a language: the page's encoding, for man and groff.
set(coding_line "'\\\" -*- coding: UTF-8 -*-")

if(CHECK)
  if(NOT EXISTS "${OUTPUT}")
    message(FATAL_ERROR "no ${LANGUAGE} man page at ${OUTPUT}")
  endif()
  file(READ "${OUTPUT}" page)
  help_text(help "")
  string(REGEX MATCH "^[^\n]*" english_usage "${help}")
  parse_help("${help}")
  string(REGEX MATCH "^[^\n]*" english_first "${HELP_DESCRIPTION}")
  help_text(help "${LANGUAGE}")
  string(REGEX MATCH "^[^\n]*" usage "${help}")
  parse_help("${help}")
  string(REGEX MATCH "^[^\n]*" first "${HELP_DESCRIPTION}")
  if(usage STREQUAL english_usage OR first STREQUAL english_first)
    message(FATAL_ERROR "--help is not translated into ${LANGUAGE}: \"${usage}\"")
  endif()
  string(FIND "${page}" "${coding_line}\n" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "the ${LANGUAGE} man page does not start with \"${coding_line}\"")
  endif()
  # The synopsis is the usage line's, the description starts with the --help's.
  foreach(part IN ITEMS "\n.SH SYNOPSIS\n${HELP_SYNOPSIS}\n" "\n.SH DESCRIPTION\n${first}\n")
    string(FIND "${page}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the ${LANGUAGE} man page lacks its --help's text:\n${part}")
    endif()
  endforeach()
  string(FIND "${page}" "${english_first}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the ${LANGUAGE} man page shows the English --help: ${english_first}")
  endif()
  return()
endif()

help_text(help "")
parse_help("${help}")
if(LANGUAGE)
  set(english_names "${HELP_OPTION_NAMES}")
  set(english_codes "${HELP_EXIT_CODES}")
  help_text(help "${LANGUAGE}")
  parse_help("${help}")
  if(NOT HELP_OPTION_NAMES STREQUAL english_names OR NOT HELP_EXIT_CODES STREQUAL english_codes)
    foreach(list IN ITEMS HELP_OPTION_NAMES HELP_EXIT_CODES english_names english_codes)
      string(REPLACE ";" " " ${list} "${${list}}")
    endforeach()
    message(FATAL_ERROR "man page: the ${LANGUAGE} --help lists the options ${HELP_OPTION_NAMES} "
                        "and the exit statuses ${HELP_EXIT_CODES}; the English one "
                        "${english_names} and ${english_codes}")
  endif()
endif()
set(option_names "${HELP_OPTION_NAMES}")

file(READ "${TEMPLATE}" page)
# Every option that the template's own text names must be one that --help lists.
string(REGEX MATCHALL "\\\\-\\\\-[a-z]([a-z]|\\\\-)*" named "${page}")
foreach(option IN LISTS named)
  string(REPLACE "\\-" "-" option "${option}")
  if(NOT option IN_LIST option_names)
    message(FATAL_ERROR "man page: the template names ${option}, which --help does not list")
  endif()
endforeach()

string(CONFIGURE "${page}" page @ONLY)
if(LANGUAGE MATCHES "^(ja|zh)")
  # Words not set apart by spaces: groff's rules for the language let it break a line
  # between their characters (else it stretches the few spaces to fill each line), and the
  # lines are left ragged, not stretched to the right margin.
  string(PREPEND page ".mso ${CMAKE_MATCH_1}.tmac\n.na\n")
endif()
if(LANGUAGE)
  string(PREPEND page "${coding_line}\n")
endif()
file(WRITE "${OUTPUT}" "${page}")
