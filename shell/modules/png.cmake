# libpng for the image module: target velmora_png. It is the system's libpng where CMake finds it.
add_library(velmora_png INTERFACE)
find_package(PNG REQUIRED)
target_link_libraries(velmora_png INTERFACE PNG::PNG)
