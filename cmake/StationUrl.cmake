# The station's website address: the one build-time setting of the program.
# The start page navigates to it and the permission table admits its host.
set(VELMORA_STATION_URL "https://velmora.radio/" CACHE STRING
    "The station's website: an https address of a root path, e.g. https://velmora.radio/")

# An https address whose path is exactly "/": no userinfo, query or fragment.
# The host is a DNS name or an IPv4 literal, optionally followed by a port.
set(_station_re "^https://([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?)(:([0-9]+))?/$")
if(NOT VELMORA_STATION_URL MATCHES "${_station_re}")
  message(FATAL_ERROR
    "VELMORA_STATION_URL must be an https address of a root path, "
    "like https://velmora.radio/ (got \"${VELMORA_STATION_URL}\")")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" VELMORA_STATION_HOST)
set(VELMORA_STATION_PORT "${CMAKE_MATCH_4}")
if(VELMORA_STATION_PORT AND (VELMORA_STATION_PORT LESS 1 OR VELMORA_STATION_PORT GREATER 65535))
  message(FATAL_ERROR "VELMORA_STATION_URL has a port out of range: ${VELMORA_STATION_PORT}")
endif()
message(STATUS "Station website: ${VELMORA_STATION_URL} (host ${VELMORA_STATION_HOST})")

configure_file("${CMAKE_CURRENT_LIST_DIR}/station.hpp.in"
               "${CMAKE_BINARY_DIR}/generated/velmora/station.hpp" @ONLY)
add_library(velmora_station INTERFACE)
target_include_directories(velmora_station INTERFACE "${CMAKE_BINARY_DIR}/generated")
