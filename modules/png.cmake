# libpng for the image module: target velmora_png. It is the system's libpng where CMake finds it;
# for a target system without it (the Windows build: Debian ships no mingw-w64 libpng), libpng is
# built from its source, fetched once from Debian's source package by
# scripts/fetch-debian-source.sh, or taken from VELMORA_PNG_SOURCE_DIR, against mingw-w64's zlib.
add_library(velmora_png INTERFACE)

find_package(PNG QUIET)
if(PNG_FOUND)
  target_link_libraries(velmora_png INTERFACE PNG::PNG)
  return()
endif()
if(NOT WIN32)
  message(FATAL_ERROR "libpng was not found: install libpng-dev")
endif()

# The static zlib, so the program stays one self-contained .exe.
find_library(VELMORA_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(VELMORA_ZLIB_INCLUDE zlib.h REQUIRED)

include(DebianSource)
velmora_debian_source(_png_dir VELMORA_PNG_SOURCE_DIR libpng1.6 libpng-dev png.h)

# The build's feature switches: libpng's own defaults, as its source ships them.
set(_png_config "${CMAKE_CURRENT_BINARY_DIR}/png-config")
configure_file("${_png_dir}/scripts/pnglibconf.h.prebuilt" "${_png_config}/pnglibconf.h" COPYONLY)

set(_png_sources)
foreach(part png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
             pngwio pngwrite pngwtran pngwutil)
  list(APPEND _png_sources "${_png_dir}/${part}.c")
endforeach()
add_library(velmora_png_static STATIC ${_png_sources})
target_include_directories(velmora_png_static SYSTEM PUBLIC "${_png_dir}" "${_png_config}" "${VELMORA_ZLIB_INCLUDE}")
# No processor-specific filter code: it needs sources and switches this list does not carry.
target_compile_definitions(velmora_png_static PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0 PNG_POWERPC_VSX_OPT=0
                                                      PNG_MIPS_MSA_OPT=0)
target_link_libraries(velmora_png_static PUBLIC "${VELMORA_ZLIB_STATIC}")

target_link_libraries(velmora_png INTERFACE velmora_png_static)
