# Cross-compiles the program for 64-bit Windows with the MinGW-w64 compilers.
# The executable is linked statically, so pixform.exe needs no runtime DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PIXFORM_MINGW_PREFIX x86_64-w64-mingw32)
# The compilers with the POSIX thread model give the standard library its
# std::thread and std::mutex; -static links their thread runtime in as well.
find_program(PIXFORM_MINGW_CXX NAMES ${PIXFORM_MINGW_PREFIX}-g++-posix ${PIXFORM_MINGW_PREFIX}-g++ REQUIRED)
find_program(PIXFORM_MINGW_CC NAMES ${PIXFORM_MINGW_PREFIX}-gcc-posix ${PIXFORM_MINGW_PREFIX}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${PIXFORM_MINGW_CC})
set(CMAKE_CXX_COMPILER ${PIXFORM_MINGW_CXX})
set(CMAKE_RC_COMPILER ${PIXFORM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PIXFORM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
