# ICU for the bridge: target velmora_icu. It is the system's libicu where CMake finds it; for a
# target system without it (the Windows build: Debian ships no mingw-w64 ICU), the common and i18n
# libraries are built from ICU's source, fetched once from Debian's source package by
# scripts/fetch-debian-source.sh, or taken from VELMORA_ICU_SOURCE_DIR. The bridge needs one data item
# beyond what those libraries carry compiled in (the UTS #46 mapping for IDNA), so the data
# library holds that item alone: some 60 KB instead of ICU's full 30 MB.
add_library(velmora_icu INTERFACE)

find_package(ICU 70 QUIET COMPONENTS uc i18n)
if(ICU_FOUND)
  target_link_libraries(velmora_icu INTERFACE ICU::uc ICU::i18n)
  return()
endif()
if(NOT WIN32)
  message(FATAL_ERROR "ICU was not found: install libicu-dev")
endif()

include(DebianSource)
velmora_debian_source(_icu_dir VELMORA_ICU_SOURCE_DIR icu libicu-dev source/common/unicode/uvernum.h)
set(_icu "${_icu_dir}/source")
file(STRINGS "${_icu}/common/unicode/uvernum.h" _icu_major REGEX "^#define U_ICU_VERSION_MAJOR_NUM [0-9]+")
string(REGEX MATCH "[0-9]+$" _icu_major "${_icu_major}")

file(GLOB _icu_common "${_icu}/common/*.cpp")
# Of the i18n library the program uses the regular-expression engine alone (the open scope); the
# rest of it (collation, formatting, calendars: some 230 files) would triple the Windows build's
# time for code no link ever pulls in.
set(_icu_i18n)
foreach(_file regexcmp regeximp regexst regextxt rematch repattrn uregex uregexc ucln_in)
  list(APPEND _icu_i18n "${_icu}/i18n/${_file}.cpp")
endforeach()
add_library(velmora_icu_uc STATIC ${_icu_common})
target_include_directories(velmora_icu_uc SYSTEM PUBLIC "${_icu}/common")
target_compile_definitions(velmora_icu_uc PUBLIC U_STATIC_IMPLEMENTATION PRIVATE U_COMMON_IMPLEMENTATION)
target_link_libraries(velmora_icu_uc PUBLIC advapi32)
add_library(velmora_icu_i18n STATIC ${_icu_i18n})
target_include_directories(velmora_icu_i18n SYSTEM PUBLIC "${_icu}/i18n")
target_compile_definitions(velmora_icu_i18n PRIVATE U_I18N_IMPLEMENTATION)
target_link_libraries(velmora_icu_i18n PUBLIC velmora_icu_uc)
set_target_properties(velmora_icu_uc velmora_icu_i18n PROPERTIES CXX_STANDARD 17)

# The data library: a package of the one item, under the name and entry point ICU looks for.
find_program(VELMORA_ICUPKG icupkg PATHS /usr/sbin REQUIRED)
find_program(VELMORA_GENCCODE genccode PATHS /usr/sbin REQUIRED)
set(_icu_data_dir "${CMAKE_CURRENT_BINARY_DIR}/icu-data")
set(_icu_package "icudt${_icu_major}l")
file(WRITE "${_icu_data_dir}/items.txt" "uts46.nrm\n")
add_custom_command(
  OUTPUT "${_icu_data_dir}/${_icu_package}_dat.c"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${_icu_data_dir}/${_icu_package}.dat"
  COMMAND "${VELMORA_ICUPKG}" -tl -s "${_icu}/data/in" -a "${_icu_data_dir}/items.txt" new
          "${_icu_data_dir}/${_icu_package}.dat"
  COMMAND "${VELMORA_GENCCODE}" -q -d "${_icu_data_dir}" "${_icu_data_dir}/${_icu_package}.dat"
  DEPENDS "${_icu}/data/in/uts46.nrm"
  COMMENT "Packing ICU's UTS #46 data"
  VERBATIM)
add_library(velmora_icu_data STATIC "${_icu_data_dir}/${_icu_package}_dat.c")
target_include_directories(velmora_icu_data PRIVATE "${_icu}/common")
target_compile_definitions(velmora_icu_data PRIVATE U_STATIC_IMPLEMENTATION ${_icu_package}_dat=icudt${_icu_major}_dat)
# The common library reads the data: it must come before it on the link line.
target_link_libraries(velmora_icu_uc PUBLIC velmora_icu_data)

target_link_libraries(velmora_icu INTERFACE velmora_icu_i18n velmora_icu_uc)
