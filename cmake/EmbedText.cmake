# Compiles a text file (a page script, say) into a header as a constant, at build time,
# so scripts stay real .js files in the tree and never become strings in C++.
#
#   velmora_embed_text(<target> FILE <path> SYMBOL <name> HEADER <relative/out.hpp>)
#
# The header defines `inline constexpr std::string_view <name>` in namespace velmora::embedded
# and is reachable as #include "<relative/out.hpp>" by <target> and its dependents.
set(_velmora_embed_script "${CMAKE_CURRENT_LIST_DIR}/embed_text_run.cmake")

function(velmora_embed_text target)
  cmake_parse_arguments(ARG "" "FILE;SYMBOL;HEADER" "" ${ARGN})
  get_filename_component(_in "${ARG_FILE}" ABSOLUTE)
  set(_out "${CMAKE_BINARY_DIR}/embedded/${ARG_HEADER}")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${_in} -DOUT=${_out} -DSYMBOL=${ARG_SYMBOL}
            -P "${_velmora_embed_script}"
    DEPENDS "${_in}" "${_velmora_embed_script}"
    COMMENT "Embedding ${ARG_FILE}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/embedded")
endfunction()
