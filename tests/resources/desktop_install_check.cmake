# Installs the desktop component into a scratch prefix and checks what a launcher reads: the
# entry (valid, naming the program and the icon) and the icon in the hicolor theme's sizes.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P desktop_install_check.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component desktop --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${PREFIX}/share/applications/qz.velmora.radio.desktop")
file(STRINGS "${entry}" lines ENCODING UTF-8)
foreach(expected "Exec=velmora-radio" "Icon=qz.velmora.radio" "Name=Velmora Radio" "Type=Application"
                 "Name[ru]=Радио «Велмора»" "Comment[ru]=Слушать станцию в отдельном окне")
  if(NOT expected IN_LIST lines)
    message(FATAL_ERROR "${entry} lacks the line ${expected}")
  endif()
endforeach()
find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${report}")
  endif()
endif()

# What software centres show, translated from po/ and still valid.
set(metainfo "${PREFIX}/share/metainfo/qz.velmora.radio.metainfo.xml")
file(READ "${metainfo}" text)
foreach(expected [[<summary xml:lang="ru">Слушать Радио «Велмора» в отдельном окне</summary>]]
                 [[<p xml:lang="ru">Радио «Велмора» открывает сайт радиостанции]])
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${metainfo} lacks ${expected}")
  endif()
endforeach()
find_program(appstreamcli appstreamcli)
if(appstreamcli)
  execute_process(COMMAND "${appstreamcli}" validate --no-net "${metainfo}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${report}")
  endif()
endif()

# The PNG header's width and height (bytes 16 to 23) must match the theme folder's size.
foreach(size 32 512)
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/qz.velmora.radio.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "missing ${icon}")
  endif()
  file(READ "${icon}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width_hex)
  string(SUBSTRING "${header}" 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${icon} is ${width} x ${height}, not ${size} x ${size}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
