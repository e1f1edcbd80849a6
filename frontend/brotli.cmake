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

include(DebianSource)
velmora_debian_source(_brotli_dir VELMORA_BROTLI_SOURCE_DIR brotli libbrotli-dev c/include/brotli/decode.h)

file(GLOB _brotli_common "${_brotli_dir}/c/common/*.c")
file(GLOB _brotli_dec "${_brotli_dir}/c/dec/*.c")
file(GLOB _brotli_enc "${_brotli_dir}/c/enc/*.c")
add_library(velmora_brotli_common STATIC ${_brotli_common})
target_include_directories(velmora_brotli_common SYSTEM PUBLIC "${_brotli_dir}/c/include")
add_library(velmora_brotlidec STATIC ${_brotli_dec})
target_link_libraries(velmora_brotlidec PUBLIC velmora_brotli_common)
add_library(velmora_brotlienc STATIC ${_brotli_enc})
target_link_libraries(velmora_brotlienc PUBLIC velmora_brotli_common)
