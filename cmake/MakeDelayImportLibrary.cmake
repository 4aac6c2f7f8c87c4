# Writes a delay-import library for one system DLL from the toolchain's
# import library: the same functions, bound on their first call.
#   cmake -DNM=.. -DDLLTOOL=.. -DOBJCOPY=.. -DARCH=i686|x86_64 -DIMPORT_LIBRARY=.. -DOUTPUT=.. -P MakeDelayImportLibrary.cmake
execute_process(COMMAND "${DLLTOOL}" --identify "${IMPORT_LIBRARY}"
                OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR dll STREQUAL "" OR dll MATCHES "\n")
  message(FATAL_ERROR "no single DLL named by ${IMPORT_LIBRARY}")
endif()
execute_process(COMMAND "${NM}" "${IMPORT_LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${IMPORT_LIBRARY}")
endif()
# Every import thunk "__imp_<symbol>"; i686 symbols carry one more leading
# underscore, and stdcall names their @N, which -k keeps out of the imported
# name.
string(REGEX MATCHALL " I __imp_[^\n]+" entries "${symbols}")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^ I __imp_" "" name "${entry}")
  if(ARCH STREQUAL "i686")
    string(REGEX REPLACE "^_" "" name "${name}")
  endif()
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
if(names STREQUAL "")
  message(FATAL_ERROR "no functions in ${IMPORT_LIBRARY}")
endif()
list(JOIN names "\n" exports)
get_filename_component(work "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WE)
set(def "${work}/${stem}.def")
file(WRITE "${def}" "LIBRARY \"${dll}\"\nEXPORTS\n${exports}\n")
execute_process(COMMAND "${DLLTOOL}" -k -d "${def}" -D "${dll}" --output-delaylib "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dlltool failed for ${dll}")
endif()
# Callers bind through the __imp_ pointers only. The i686 linker drops the
# code of a member whose own function symbol nobody references, and with it
# the stub that the pointer starts out at; without those symbols it keeps it.
set(stubs "")
foreach(name IN LISTS names)
  if(ARCH STREQUAL "i686")
    string(PREPEND name "_")
  endif()
  string(APPEND stubs "${name}\n")
endforeach()
file(WRITE "${work}/${stem}.stubs" "${stubs}")
execute_process(COMMAND "${OBJCOPY}" "--strip-symbols=${work}/${stem}.stubs" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objcopy failed for ${OUTPUT}")
endif()
