# A library's source tree for a target system that has no build of it (the Windows build: Debian
# ships few mingw-w64 libraries). The tree is the one named by the cache variable <cache_var>, or
# else Debian's source package, fetched once into the build tree by scripts/fetch-debian-source.sh.
#
#   velmora_debian_source(<out_var> <cache_var> <source package> <installed dev package> <marker file>)
#
# <marker file> is a path inside the tree that shows it is the right one.
function(velmora_debian_source out_var cache_var source_package dev_package marker)
  set(${cache_var} "" CACHE PATH
      "${source_package}'s source tree, for a target without it (empty: fetch Debian's source package)")
  set(dir "${${cache_var}}")
  if(NOT dir)
    set(dir "${CMAKE_BINARY_DIR}/_deps/${source_package}")
    if(NOT EXISTS "${dir}/${marker}")
      message(STATUS "No ${source_package} for ${CMAKE_SYSTEM_NAME}: fetching its source")
      execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh" ${source_package} ${dev_package} "${dir}"
        RESULT_VARIABLE fetched)
      if(NOT fetched EQUAL 0)
        message(FATAL_ERROR "Could not fetch ${source_package}'s source; set ${cache_var} to a "
                            "${source_package} source tree (one with ${marker})")
      endif()
    endif()
  endif()
  if(NOT EXISTS "${dir}/${marker}")
    message(FATAL_ERROR "No ${source_package} source tree at ${dir}")
  endif()
  message(STATUS "${source_package}: built from ${dir}")
  set(${out_var} "${dir}" PARENT_SCOPE)
endfunction()
