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
