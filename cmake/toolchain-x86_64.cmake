# Cross build for x86_64 Windows with mingw-w64.
set(KESTREL_TARGET_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
