# Makes the runtime folder OUT hold exactly FILES (a list of module paths): each copied when it
# differs, every other file of the folder removed. Run by the target qw_runtime after the modules
# are built.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${OUT})
set(names "")
foreach(f IN LISTS FILES)
  get_filename_component(name ${f} NAME)
  list(APPEND names ${name})
  file(COPY_FILE ${f} ${OUT}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(GLOB present LIST_DIRECTORIES true RELATIVE ${OUT} ${OUT}/*)
foreach(p IN LISTS present)
  if(NOT p IN_LIST names)
    file(REMOVE_RECURSE ${OUT}/${p})
  endif()
endforeach()
