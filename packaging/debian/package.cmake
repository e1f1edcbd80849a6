# The Debian package: `cmake --build --preset default --target package` turns this build tree's
# program into velmora-radio_<version>_<arch>.deb with CPack, building nothing a second time.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VELMORA_DPKG dpkg REQUIRED)
find_program(VELMORA_GZIP gzip REQUIRED)
execute_process(COMMAND "${VELMORA_DPKG}" --print-architecture
                OUTPUT_VARIABLE _deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The documents every package carries, compressed as policy wants them (gzip -9n: no name, no
# time, so the same sources make the same package). The changelog is CHANGELOG.md's, in Debian's
# form; the version in it is the project's, or the configure step fails.
set(_deb_maintainer "The Velmora Radio developers <developers@velmora.radio>")
set(_deb_doc "${CMAKE_BINARY_DIR}/packaging/debian")
file(MAKE_DIRECTORY "${_deb_doc}")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/release_notes.py" debian
          "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_VERSION}" "${_deb_doc}/changelog" "${_deb_maintainer}"
  RESULT_VARIABLE _deb_notes ERROR_VARIABLE _deb_notes_error)
if(NOT _deb_notes EQUAL 0)
  message(FATAL_ERROR "The package's changelog: ${_deb_notes_error}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/velmora-radio.1" "${_deb_doc}/velmora-radio.1" @ONLY)
foreach(_file changelog velmora-radio.1)
  execute_process(COMMAND "${VELMORA_GZIP}" -9nc "${_deb_doc}/${_file}"
                  OUTPUT_FILE "${_deb_doc}/${_file}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_CURRENT_LIST_DIR}/velmora-radio.1")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" "${_deb_doc}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/velmora-radio" COMPONENT doc)
install(FILES "${_deb_doc}/velmora-radio.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT doc)
# What lintian reports wrongly, each line explained in the file (lintian's own override folder).
install(FILES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" RENAME velmora-radio
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" COMPONENT doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-radio)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Velmora Radio developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
# Only what a listener needs: the program, its extension, the desktop's files and the documents.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program desktop doc)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# The build keeps its debugging information; the package does not carry it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "velmora-radio_${PROJECT_VERSION}_${_deb_arch}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_deb_arch}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_deb_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "listen to Velmora Radio in a window of its own")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora Radio opens the station's website in a window of its own, where the
music plays. Links the station opens in a new tab go to the listener's own
browser instead of a second window. When the station cannot be reached, the
window says what went wrong and tries again by itself once the network is
back. The desktop's media controls show the station and pause or play it.")
# The libraries the program and its extension link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What playback needs that no library pulls in, as Debian's own players ask for it: Ogg, Opus and
# Vorbis (base) and MP3 (good) streams and a sink for the sound server or the sound card; AAC
# through libav is recommended, as the engine itself recommends it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav")
# No maintainer scripts: the desktop's menu and icon caches follow the installed files through
# the triggers that desktop-file-utils and the icon theme's cache tool declare on their folders.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
