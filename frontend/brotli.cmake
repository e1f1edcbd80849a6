# Brotli for the asset store: targets velmora_brotlidec (the program's decoder) and
# velmora_brotlienc (the pack tool's encoder). They are the system's libbrotlidec and libbrotlienc
# where pkg-config finds them; for a target system without them (the Windows build: Debian ships
# no mingw-w64 brotli), the same libraries are built from brotli's source, fetched once from
# Debian's source package by scripts/fetch-debian-source.sh, or taken from VELMORA_BROTLI_SOURCE_DIR.
pkg_check_modules(BROTLIDEC QUIET IMPORTED_TARGET GLOBAL libbrotlidec)
pkg_check_modules(BROTLIENC QUIET IMPORTED_TARGET GLOBAL libbrotlienc)

if(BROTLIDEC_FOUND AND BROTLIENC_FOUND)
  add_library(velmora_brotlidec INTERFACE)
  target_link_libraries(velmora_brotlidec INTERFACE PkgConfig::BROTLIDEC)
  add_library(velmora_brotlienc INTERFACE)
  target_link_libraries(velmora_brotlienc INTERFACE PkgConfig::BROTLIENC)
  return()
endif()

set(VELMORA_BROTLI_SOURCE_DIR "" CACHE PATH
    "brotli's source tree, for a target without libbrotli (empty: fetch Debian's source package)")
set(_brotli_dir "${VELMORA_BROTLI_SOURCE_DIR}")
if(NOT _brotli_dir)
  set(_brotli_dir "${CMAKE_BINARY_DIR}/_deps/brotli")
  if(NOT EXISTS "${_brotli_dir}/c/include/brotli/decode.h")
    message(STATUS "No libbrotli for ${CMAKE_SYSTEM_NAME}: fetching brotli's source")
    execute_process(
      COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh" brotli libbrotli-dev "${_brotli_dir}"
      RESULT_VARIABLE _brotli_fetched)
    if(NOT _brotli_fetched EQUAL 0)
      message(FATAL_ERROR "Could not fetch brotli's source; set VELMORA_BROTLI_SOURCE_DIR to a "
                          "brotli source tree (one with c/include/brotli/decode.h)")
    endif()
  endif()
endif()
if(NOT EXISTS "${_brotli_dir}/c/include/brotli/decode.h")
  message(FATAL_ERROR "No brotli source tree at ${_brotli_dir}")
endif()
message(STATUS "Brotli: built from ${_brotli_dir}")

file(GLOB _brotli_common "${_brotli_dir}/c/common/*.c")
file(GLOB _brotli_dec "${_brotli_dir}/c/dec/*.c")
file(GLOB _brotli_enc "${_brotli_dir}/c/enc/*.c")
add_library(velmora_brotli_common STATIC ${_brotli_common})
target_include_directories(velmora_brotli_common SYSTEM PUBLIC "${_brotli_dir}/c/include")
add_library(velmora_brotlidec STATIC ${_brotli_dec})
target_link_libraries(velmora_brotlidec PUBLIC velmora_brotli_common)
add_library(velmora_brotlienc STATIC ${_brotli_enc})
target_link_libraries(velmora_brotlienc PUBLIC velmora_brotli_common)
