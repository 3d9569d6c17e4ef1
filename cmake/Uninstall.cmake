# Removes what an installation put in place: the files of its manifest, then
# the program's own folders that they leave empty.
#   cmake -DMANIFEST=<file> -P Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no install manifest ${MANIFEST}")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  cmake_path(GET file PARENT_PATH folder)
  list(APPEND folders "${folder}")
endforeach()
# Shared folders such as bin/ or the icon theme's stay, even when empty.
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  while(folder MATCHES "/share/(VideoZC9WOI|doc/videozc9woi)(/|$)" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")  # empty: only the folder goes
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
