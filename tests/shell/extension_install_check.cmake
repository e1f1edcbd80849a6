# Installs the program component into a scratch prefix and checks that the web process extension
# lies where the installed program looks for it: its folder relative to the program's own.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DPROGRAM=<bin/velmora-radio> -DFOLDER=<relative>
#         -DLIBRARY=<file name> -P extension_install_check.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component program --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(program "${PREFIX}/${PROGRAM}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "missing ${program}")
endif()
get_filename_component(program_folder "${program}" DIRECTORY)
get_filename_component(library "${program_folder}/${FOLDER}/${LIBRARY}" ABSOLUTE)
if(NOT EXISTS "${library}")
  message(FATAL_ERROR "the program looks for ${library}, which was not installed")
endif()
file(GLOB others "${program_folder}/${FOLDER}/*")
list(LENGTH others count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the engine loads every library of the extension's folder; it holds ${others}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
