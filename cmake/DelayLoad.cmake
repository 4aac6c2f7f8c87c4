# Delay imports: a program or library that links a system library through
# kestrel_delay_load loads it on the first call into it instead of at its own
# start. The toolchain's C run time supplies the loader helper.
find_program(KESTREL_DLLTOOL NAMES ${TOOL_PREFIX}-dlltool REQUIRED)

# kestrel_delay_load(TARGET LIBRARY...): TARGET's -lLIBRARY resolve to
# delay-import libraries. Only functions can be imported this way, no data.
function(kestrel_delay_load target)
  set(directory "${CMAKE_BINARY_DIR}/delay-load/${target}")
  foreach(library IN LISTS ARGN)
    find_library(KESTREL_IMPORT_LIBRARY_${library} NAMES lib${library}.a REQUIRED)
    set(output "${directory}/lib${library}.a")
    add_custom_command(OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${KESTREL_DLLTOOL} -DOBJCOPY=${CMAKE_OBJCOPY} -DARCH=${KESTREL_TARGET_ARCH}
              -DIMPORT_LIBRARY=${KESTREL_IMPORT_LIBRARY_${library}} -DOUTPUT=${output}
              -P ${CMAKE_SOURCE_DIR}/cmake/MakeDelayImportLibrary.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/cmake/MakeDelayImportLibrary.cmake
      COMMENT "Delay-import library of ${library} for ${target}"
      VERBATIM)
    add_custom_target(DelayLoad_${target}_${library} DEPENDS "${output}")
    add_dependencies(${target} DelayLoad_${target}_${library})
  endforeach()
  # Searched before the toolchain's own import libraries.
  target_link_directories(${target} BEFORE PRIVATE "${directory}")
endfunction()
