# The program's own texts per language: po/<code>.po for each code in po/LINGUAS, English being the
# message ids. msgfmt checks and compiles them at build time; po/catalogue.py turns them into what
# each part needs (the pages' catalogue, the installer's LangStrings).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VELMORA_MSGFMT msgfmt REQUIRED)

set(VELMORA_PO_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(VELMORA_LINGUAS "${VELMORA_PO_DIR}/LINGUAS")
set(VELMORA_PO_TOOL "${VELMORA_PO_DIR}/catalogue.py")
file(STRINGS "${VELMORA_LINGUAS}" _velmora_languages REGEX "^[^#]")
set(VELMORA_PO_FILES "${VELMORA_LINGUAS}" "${VELMORA_PO_TOOL}")
foreach(_language IN LISTS _velmora_languages)
  string(STRIP "${_language}" _language)
  list(APPEND VELMORA_PO_FILES "${VELMORA_PO_DIR}/${_language}.po")
endforeach()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELMORA_LINGUAS}")

# The same list for the program's choice of language (shell/policy/listener_language.cpp).
set(VELMORA_TRANSLATED_LANGUAGES_DIR "${PROJECT_BINARY_DIR}/generated")
list(TRANSFORM _velmora_languages STRIP)
list(LENGTH _velmora_languages _count)
list(JOIN _velmora_languages "\", \"" _codes)
if(_count GREATER 0)
  set(_codes "\"${_codes}\"")
endif()
file(CONFIGURE OUTPUT "${VELMORA_TRANSLATED_LANGUAGES_DIR}/po/translated_languages.hpp" CONTENT [[
// The languages of the catalogues in po/LINGUAS, besides English: written by the build (po/po.cmake).
#pragma once

#include <array>
#include <string_view>

namespace velmora {

inline constexpr std::array<std::string_view, @_count@> kTranslatedLanguages = {@_codes@};

}  // namespace velmora
]] @ONLY)

# Translates a desktop entry or an AppStream file (KIND desktop or xml) with msgfmt at build time:
#   velmora_translate_file(KIND <kind> TEMPLATE <in> OUTPUT <out>)
function(velmora_translate_file)
  cmake_parse_arguments(ARG "" "KIND;TEMPLATE;OUTPUT" "" ${ARGN})
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${VELMORA_MSGFMT}" --check --${ARG_KIND} "--template=${ARG_TEMPLATE}" -d "${VELMORA_PO_DIR}"
            -o "${ARG_OUTPUT}"
    DEPENDS "${ARG_TEMPLATE}" ${VELMORA_PO_FILES}
    COMMENT "Translating ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
