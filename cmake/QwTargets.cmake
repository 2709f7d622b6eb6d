# Building blocks of the project: one static library per folder, linked whole into its DLL;
# one GoogleTest executable per test area, run under the emulator (Wine) by CTest.

# At -O3 (Release) GCC 12 reports overlaps and bounds inside libstdc++'s string and vector code
# that are not there (-Wrestrict, -Warray-bounds): in that configuration only they stay warnings.
# RelWithDebInfo, the build users get and CI tests, and Debug keep every warning an error.
set(QW_WARNINGS -Wall -Wextra -Werror
    $<$<CONFIG:Release>:-Wno-error=restrict> $<$<CONFIG:Release>:-Wno-error=array-bounds>)

# The compile options of the hot files whose copies and clears must take words: with SSE2, GCC's
# basic-block vectorizer and its tuning that says unaligned vector moves are cheap make them 16 bytes
# at a time in vector registers, and a function holding vector values on its stack realigns the
# stack at every call (the x87 build did neither). Doubles stay SSE2 arithmetic. Each file built so
# says beside its set_source_files_properties why it is.
set(QW_WORD_COPIES -fno-tree-slp-vectorize "-mtune-ctrl=^sse_unaligned_load_optimal,^sse_unaligned_store_optimal")

# qw_library(<target> DLL <qwcore|qwrfeng|qwrfweb|none> SOURCES ... [DEPENDS qw_...] [SYSLIBS ...])
function(qw_library target)
  cmake_parse_arguments(QL "" "DLL" "SOURCES;DEPENDS;SYSLIBS" ${ARGN})
  if(NOT QL_DLL)
    message(FATAL_ERROR "qw_library(${target}): DLL is required")
  endif()
  add_library(${target} STATIC ${QL_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${QW_WARNINGS})
  if(QL_DEPENDS)
    target_link_libraries(${target} PUBLIC ${QL_DEPENDS})
  endif()
  if(QL_SYSLIBS)
    target_link_libraries(${target} PUBLIC ${QL_SYSLIBS})
    set_property(GLOBAL APPEND PROPERTY QW_SYSLIBS_${QL_DLL} ${QL_SYSLIBS})
  endif()
  if(NOT QL_DLL STREQUAL "none")
    set_property(GLOBAL APPEND PROPERTY QW_LIBS_${QL_DLL} ${target})
  endif()
  # For the layering check: the library, its folder, its archive and what it DEPENDS on.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN QL_DEPENDS " " deps)
  set_property(GLOBAL APPEND PROPERTY QW_LAYER_LINES "${target} ${folder} $<TARGET_FILE:${target}> ${deps}")
endfunction()

# qw_dll(<name> DEF <file> SOURCES ... [IMPORTS <import targets>])
# Links every qw_library registered for <name> whole into the DLL, with the .def's ordinals.
# Two import libraries are made from the .def and the compiled libraries before the DLL itself
# links (so that modules the DLL embeds, like the launcher template, can import from it):
# <name>_byname and <name>_byord.
function(qw_dll name)
  cmake_parse_arguments(QD "" "DEF" "SOURCES;IMPORTS" ${ARGN})
  get_property(libs GLOBAL PROPERTY QW_LIBS_${name})
  get_property(syslibs GLOBAL PROPERTY QW_SYSLIBS_${name})
  if(syslibs)
    list(REMOVE_DUPLICATES syslibs)
  endif()
  add_library(${name} SHARED ${QD_SOURCES} ${QD_DEF})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QW_WARNINGS})
  set(lib_files "")
  foreach(lib IN LISTS libs)
    list(APPEND lib_files $<TARGET_FILE:${lib}>)
    add_dependencies(${name} ${lib})
  endforeach()
  if(libs)
    target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${lib_files} -Wl,--no-whole-archive)
  endif()
  target_link_libraries(${name} PRIVATE ${QD_IMPORTS} ${syslibs})

  # The decorated stdcall names come from the objects themselves, so the header remains the
  # one source of every signature; byord imports by ordinal only.
  set(out ${CMAKE_BINARY_DIR}/implib)
  set(byname ${out}/lib${name}_byname.a)
  set(byord ${out}/lib${name}_byord.a)
  add_custom_command(OUTPUT ${byname} ${byord}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${QW_NM} -DDEF=${QD_DEF} "-DLIBS=${lib_files}" -DOUT=${out}/${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/make_import_def.cmake
    COMMAND ${QW_DLLTOOL} -k -d ${out}/${name}_byname.def -D ${name}.dll -l ${byname}
    COMMAND ${QW_DLLTOOL} -k -d ${out}/${name}_byord.def -D ${name}.dll -l ${byord}
    DEPENDS ${QD_DEF} ${libs} ${CMAKE_SOURCE_DIR}/cmake/make_import_def.cmake
    VERBATIM)
  add_custom_target(${name}_implibs DEPENDS ${byname} ${byord})
  foreach(kind byname byord)
    add_library(${name}_${kind} STATIC IMPORTED GLOBAL)
    set_target_properties(${name}_${kind} PROPERTIES IMPORTED_LOCATION ${out}/lib${name}_${kind}.a)
    add_dependencies(${name}_${kind} ${name}_implibs)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QW_MODULES ${name})
  qw_runtime_module(${name})
endfunction()

# qw_runtime_module(<target>): a module of the runtime folder (build/runtime, made by the target
# qw_runtime). Outside Debug its debug information moves into "<file>.debug" beside it in bin
# and the module keeps a debug link to that file (its symbol table stays). Call it before any
# POST_BUILD step that appends a library to the module: the split rewrites the file and would drop
# what lies behind its image.
function(qw_runtime_module target)
  set_property(GLOBAL APPEND PROPERTY QW_RUNTIME_MODULES ${target})
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${QW_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${QW_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# The runtime folder: exactly the modules registered with qw_runtime_module, copied from bin after
# they are built (the README's table lists them); anything else found in the folder goes.
function(qw_add_runtime_folder)
  get_property(modules GLOBAL PROPERTY QW_RUNTIME_MODULES)
  set(files "")
  foreach(m IN LISTS modules)
    list(APPEND files $<TARGET_FILE:${m}>)
  endforeach()
  add_custom_target(qw_runtime ALL
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DOUT=${CMAKE_BINARY_DIR}/runtime
            -P ${CMAKE_SOURCE_DIR}/cmake/make_runtime_folder.cmake
    COMMENT "Making the runtime folder runtime/"
    VERBATIM)
  add_dependencies(qw_runtime ${modules})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME runtime_folder_files
    COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/cmake/check_runtime_folder.py
            --readme ${CMAKE_SOURCE_DIR}/README.md --folder ${CMAKE_BINARY_DIR}/runtime
            --bin ${CMAKE_BINARY_DIR}/bin --objdump ${QW_OBJDUMP} --build-type "${CMAKE_BUILD_TYPE}")
endfunction()

# qw_test(<area> [LIBS ...] [SOURCES ...]): every *.cpp of the folder unless SOURCES are given.
function(qw_test area)
  cmake_parse_arguments(QT "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT QT_SOURCES)
    file(GLOB QT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(exe test_${area})
  # Every test program prints where it crashed (tests/support/crash_report.cpp), and ends only once
  # every thread it started has finished starting (tests/support/thread_starts.cpp).
  add_executable(${exe} ${QT_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/crash_report.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/thread_starts.cpp)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE ${QW_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${QT_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${area} COMMAND ${exe} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# qw_benchmark(<area> SOURCES ... [LIBS ...]): bin/bench_<area>.exe on Google Benchmark, with the
# main that prints the pairs' table. Built with everything (so benchmarks keep compiling), never
# run by CTest: scripts/bench runs them.
function(qw_benchmark area)
  cmake_parse_arguments(QB "" "" "LIBS;SOURCES" ${ARGN})
  set(exe bench_${area})
  add_executable(${exe} ${QB_SOURCES})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE ${QW_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${QB_LIBS} qw_bench_main)
  set_property(GLOBAL APPEND PROPERTY QW_BENCHMARKS ${exe})
endfunction()

macro(qw_add_googletest)
  set(QW_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QW_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endmacro()

# Adds every CMakeLists.txt found below the given folders (the folders never add their own).
function(qw_add_layout_folders)
  set(found "")
  foreach(top IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${top})
      file(GLOB_RECURSE lists CONFIGURE_DEPENDS LIST_DIRECTORIES false
           ${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt)
      list(APPEND found ${lists})
    endif()
  endforeach()
  list(SORT found)
  foreach(lists IN LISTS found)
    get_filename_component(dir ${lists} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Module-level tests: the import tables of every DLL and EXE.
function(qw_add_module_tests)
  get_property(modules GLOBAL PROPERTY QW_MODULES)
  set(files "")
  foreach(m IN LISTS modules)
    list(APPEND files $<TARGET_FILE:${m}>)
  endforeach()
  add_test(NAME module_imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QW_OBJDUMP} "-DMODULES=${files}"
            -DALLOWED=${CMAKE_SOURCE_DIR}/cmake/system_dlls.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake)
endfunction()

# The layering check (cmake/check_layers.py against cmake/layers.txt) on the build host: the
# includes, the libraries' DEPENDS as listed at configure time, and the symbols the built archives
# take from one another; and the checker's own test.
function(qw_add_layering_tests)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(lines GLOBAL PROPERTY QW_LAYER_LINES)
  list(JOIN lines "\n" text)
  set(targets ${CMAKE_BINARY_DIR}/layering/libraries.txt)
  file(GENERATE OUTPUT ${targets} CONTENT "${text}\n")
  add_test(NAME layering
    COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/cmake/check_layers.py
            --source ${CMAKE_SOURCE_DIR} --targets ${targets} --nm ${QW_NM})
  add_test(NAME layering_checker
    COMMAND ${Python3_EXECUTABLE} -B -m unittest -q test_check_layers
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/layering)
  # The system's own companions are loaded by full path (os_open_companion), never by bare name.
  add_test(NAME companion_loads
    COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/cmake/check_companion_loads.py --source ${CMAKE_SOURCE_DIR})
  add_test(NAME companion_loads_checker
    COMMAND ${Python3_EXECUTABLE} -B -m unittest -q test_check_companion_loads
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/layering)
endfunction()
