# Test programs are GoogleTest executables run under wine64 by the harness.
enable_testing()
set(KESTREL_WINE_RUN "${CMAKE_SOURCE_DIR}/tests/harness/wine-run.sh")
set(KESTREL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Private Wine prefix of the tests")
set(KESTREL_I686_BUILD_DIR "" CACHE PATH "The i686 build tree, for checks of the deliverables")

# The peer scripts that tests of several libraries share.
set(KESTREL_HARNESS_DIR "${CMAKE_SOURCE_DIR}/tests/harness")
# A scripted network adapter for Ambry.dll in any test program: use as
# WRAPPER "${KESTREL_SCRIPTED_ADAPTER}" win7 LOCK net-devices, and
# add_dependencies(test ScriptedAdapter); see the script for the rest.
set(KESTREL_SCRIPTED_ADAPTER "${CMAKE_SOURCE_DIR}/UtilityLibrary/tests/ScriptedAdapter/with-scripted-adapter.sh")

# kestrel_add_test(NAME SOURCES a.cpp... LIBS x... [ARGS a...] [NO_MAIN] [TIMEOUT s]
#                  [WRAPPER script args...] [LOCK resource...])
# WRAPPER runs around the harness: `script args... wine-run.sh program ARGS...`
# (a peer server for the run, a namespace); LOCK names the RESOURCE_LOCKs of
# fixed ports or shared state that no other test may hold meanwhile.
function(kestrel_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;ARGS;WRAPPER;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE Dep::GTest ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE Dep::GTestMain ${T_LIBS})
  endif()
  kestrel_add_wine_test(${name} COMMAND $<TARGET_FILE:${name}> ${T_ARGS} WRAPPER ${T_WRAPPER} LOCK ${T_LOCK})
  if(T_TIMEOUT AND TEST ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# kestrel_add_wine_test(NAME COMMAND exe args... [ENVIRONMENT v=x...] [PASS_REGULAR_EXPRESSION re]
#                       [WRAPPER script args...] [LOCK resource...])
# Registers a Windows program as a test run by the harness in the x86_64
# build; the i686 build runs only what kestrel_add_i686_test names.
function(kestrel_add_wine_test name)
  if(KESTREL_TARGET_ARCH STREQUAL "x86_64")
    kestrel_register_wine_test(${name} ${ARGN})
  endif()
endfunction()

# kestrel_add_i686_test(NAME [PROGRAM target] [ARGS a...] [WRAPPER script args...] [LOCK resource...])
# Runs the i686 build of a test program (PROGRAM, else NAME) in the i686
# build's own test run (`ctest --test-dir build/i686`): the i686 program
# under qemu-i386 in a 64-bit prefix of that build. qemu runs one thread of a
# Windows program only, so name single-threaded programs that start no other
# program, or filter their tests to such ones with ARGS.
function(kestrel_add_i686_test name)
  cmake_parse_arguments(T "" "PROGRAM" "ARGS;WRAPPER;LOCK" ${ARGN})
  if(NOT KESTREL_TARGET_ARCH STREQUAL "i686")
    return()
  endif()
  if(NOT T_PROGRAM)
    set(T_PROGRAM ${name})
  endif()
  kestrel_register_wine_test(${name} COMMAND $<TARGET_FILE:${T_PROGRAM}> ${T_ARGS}
    ENVIRONMENT KESTREL_WINE_ARCH=i686 WRAPPER ${T_WRAPPER} LOCK ${T_LOCK})
endfunction()

function(kestrel_register_wine_test name)
  cmake_parse_arguments(T "" "PASS_REGULAR_EXPRESSION" "COMMAND;ENVIRONMENT;WRAPPER;LOCK" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_WRAPPER} "${KESTREL_WINE_RUN}" ${T_COMMAND}
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "KESTREL_WINEPREFIX=${KESTREL_WINEPREFIX};GTEST_COLOR=no;${T_ENVIRONMENT}")
  if(T_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
  if(T_PASS_REGULAR_EXPRESSION)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${T_PASS_REGULAR_EXPRESSION}")
  endif()
endfunction()

# Copies a fixture folder beside the test programs (bin/fixtures/<dest>).
function(kestrel_copy_fixtures target src dest)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${src}" "${CMAKE_BINARY_DIR}/bin/fixtures/${dest}")
endfunction()
