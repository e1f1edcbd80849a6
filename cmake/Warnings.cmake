# One place for the compiler warnings every target of ours builds with.
add_library(velmora_warnings INTERFACE)
if(MSVC)
  target_compile_options(velmora_warnings INTERFACE /W4 $<$<BOOL:${VELMORA_WERROR}>:/WX>)
else()
  target_compile_options(velmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
endif()
