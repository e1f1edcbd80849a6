# The program: its process entry and start-up, linked with the window shell that the build chose.
add_executable(velmora-radio
  main.cpp
  startup.cpp
  fatal_error.cpp)
target_link_libraries(velmora-radio PRIVATE
  velmora_window_shell
  velmora_config
  velmora_frontend
  velmora_bridge
  velmora_resources
  velmora_station
  velmora_warnings)
# Fatal messages name source positions relative to the tree, not the build machine's folders.
target_compile_options(velmora-radio PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
