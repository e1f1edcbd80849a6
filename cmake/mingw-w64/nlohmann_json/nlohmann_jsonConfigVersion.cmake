# The version check of the build machine's nlohmann_json, unchanged.
include("/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake")
