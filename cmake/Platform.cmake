# Compiler and linker settings shared by every target of both builds.
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 STRICT)
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra> $<$<COMPILE_LANGUAGE:C,CXX>:-Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wno-cast-function-type>)
# No MinGW runtime DLLs beside the programs.
add_link_options(-static -static-libgcc -static-libstdc++)
# Sections on page boundaries in the file too, so that a loader can map them
# straight from the file instead of reading them in (Wine reads a 12 MB
# Ambry.dll of 512-byte file alignment at every start).
add_link_options(-Wl,--file-alignment,0x1000)

# A DLL that holds only resources (string tables, dialogs, icons).
function(kestrel_add_resource_dll name rcfile)
  add_library(${name} SHARED ${rcfile})
  set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE C)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # UTF-8 sources, so that texts may be Japanese.
  set_source_files_properties(${rcfile} PROPERTIES COMPILE_OPTIONS "--codepage=65001")
  target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0)
endfunction()
