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

# Numbers are IEEE doubles in every module, test and benchmark: double arithmetic on SSE2, every
# intermediate result rounded to a double (the x87 unit keeps a 64-bit mantissa and a wider
# exponent in its registers, so a result depended on where the compiler spilled it, and on the
# precision a host program left the unit in). Windows and other compilers' code calling our
# callbacks and exports promise only 4-byte stack alignment: -mstackrealign aligns the stack in the
# functions that keep SSE values on it. The project adds these flags (CMakeLists.txt); the
# third-party libraries scripts/setup builds take them through QW_THIRD_PARTY_BUILD.
set(QW_FP_FLAGS -msse2 -mfpmath=sse -mstackrealign)
if(QW_THIRD_PARTY_BUILD)
  list(JOIN QW_FP_FLAGS " " qw_fp_flags)
  set(CMAKE_C_FLAGS_INIT "${qw_fp_flags}")
  set(CMAKE_CXX_FLAGS_INIT "${qw_fp_flags}")
endif()

# Tests run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
