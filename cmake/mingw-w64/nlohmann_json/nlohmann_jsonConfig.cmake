# nlohmann_json for the Windows cross build: the build machine's headers, without /usr/include.
include("/usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake")
set(_velmora_json_include "${CMAKE_BINARY_DIR}/cross-include")
if(NOT EXISTS "${_velmora_json_include}/nlohmann")
  file(MAKE_DIRECTORY "${_velmora_json_include}")
  file(CREATE_LINK /usr/include/nlohmann "${_velmora_json_include}/nlohmann" SYMBOLIC)
endif()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_velmora_json_include}")
