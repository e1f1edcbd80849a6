# The icon file's container and whole-file helpers: portable code shared by the build tools,
# which run on the build machine, and by the tests, which may run under Wine.
add_library(velmora_resource_formats STATIC
  "${CMAKE_CURRENT_LIST_DIR}/icon_file.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/file_bytes.cpp")
get_filename_component(_velmora_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
target_include_directories(velmora_resource_formats PUBLIC "${_velmora_source_root}")
target_link_libraries(velmora_resource_formats PRIVATE velmora_warnings)
