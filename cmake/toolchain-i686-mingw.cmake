# Cross toolchain: 32-bit Windows through the mingw-w64 POSIX-thread compilers of Debian.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${QW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${QW_TRIPLE}-windres)
set(CMAKE_AR           ${QW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${QW_TRIPLE}-ranlib CACHE FILEPATH "")
set(QW_DLLTOOL         ${QW_TRIPLE}-dlltool)
set(QW_NM              ${QW_TRIPLE}-nm)
set(QW_OBJDUMP         ${QW_TRIPLE}-objdump)
set(QW_OBJCOPY         ${QW_TRIPLE}-objcopy)

set(CMAKE_FIND_ROOT_PATH /usr/${QW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
