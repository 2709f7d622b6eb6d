# QW_SYSTEM_PYTHON: the interpreter that runs the outside readers of the tests (csv, xml, html,
# xlrd, ...). The readers are Debian's packages, which the system's own interpreter sees; another
# Python found first on the path may not have them. Without /usr/bin/python3 the one CMake found.
include_guard(GLOBAL)
find_program(QW_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QW_SYSTEM_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(QW_SYSTEM_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "The interpreter of the outside readers" FORCE)
endif()
