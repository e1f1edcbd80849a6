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

# On Windows the program is a windowed one (no console of its own) and carries the icon group,
# version block and manifest.
if(WIN32)
  set_target_properties(velmora-radio PROPERTIES WIN32_EXECUTABLE ON)
  target_link_libraries(velmora-radio PRIVATE velmora_windows_resources)
  # The loader library travels beside the executable, which loads it from its own folder.
  add_custom_target(velmora_webview2_loader
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_PROPERTY:velmora_shell_win32,VELMORA_WEBVIEW2_LOADER_DLL>" "$<TARGET_FILE_DIR:velmora-radio>"
    VERBATIM)
  add_dependencies(velmora-radio velmora_webview2_loader)
endif()

# On Linux the desktop entry starts the program by name, so the program goes where a launcher
# finds it.
if(NOT WIN32)
  include(GNUInstallDirs)
  install(TARGETS velmora-radio RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
endif()
