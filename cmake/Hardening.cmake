# The usual hardening of a program that runs with a user's rights on a real machine, in every
# build but a Debug one, whatever builds it: Release and RelWithDebInfo (the README's
# `cmake --install`, the default) as much as the build type None that the Debian package's
# build uses with its own flags. Debug builds and the sanitizer and fuzz builds keep their
# own flags (the sanitizers replace the checked string functions themselves).
#   - _FORTIFY_SOURCE: the checked variants of the string and memory functions (level 3
#     where the compiler computes object sizes at run time, else 2). A build whose flags
#     already fortify (dpkg-buildflags puts it in CPPFLAGS) keeps its own level.
#   - -fstack-protector-strong, -fstack-clash-protection and, on x86, -fcf-protection.
#   - a position-independent executable, and full RELRO with immediate binding (-z relro,
#     -z now), so that the relocated tables are read-only before the program runs.
option(FLUSHUTIL_HARDENING "Harden every build but a Debug one" ON)

if(FLUSHUTIL_HARDENING AND NOT FLUSHUTIL_SANITIZE AND NOT FLUSHUTIL_FUZZ)
  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  include(CheckPIESupported)
  set(_release "$<NOT:$<CONFIG:Debug>>")

  if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    set(CMAKE_REQUIRED_FLAGS "-O2")
    check_cxx_source_compiles([=[
      #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
      #error no dynamic object sizes
      #endif
      int main() { return 0; }]=] FLUSHUTIL_HAVE_FORTIFY3)
    unset(CMAKE_REQUIRED_FLAGS)
    if(FLUSHUTIL_HAVE_FORTIFY3)
      set(_fortify 3)
    else()
      set(_fortify 2)
    endif()
    add_compile_options("$<${_release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${_fortify}>")
  endif()

  add_compile_options("$<${_release}:-fstack-protector-strong>")
  check_cxx_compiler_flag(-fstack-clash-protection FLUSHUTIL_HAVE_STACK_CLASH)
  if(FLUSHUTIL_HAVE_STACK_CLASH)
    add_compile_options("$<${_release}:-fstack-clash-protection>")
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    check_cxx_compiler_flag(-fcf-protection FLUSHUTIL_HAVE_CF_PROTECTION)
    if(FLUSHUTIL_HAVE_CF_PROTECTION)
      add_compile_options("$<${_release}:-fcf-protection>")
    endif()
  endif()

  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options("$<${_release}:LINKER:-z,relro,-z,now>")
endif()
