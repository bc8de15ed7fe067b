# One place for compiler warnings and sanitizer flags; every target of ours links it.
add_library(vantrel_warnings INTERFACE)
target_compile_options(vantrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  # Designated initializers that leave members at their defaults are the intended style.
  -Wno-missing-field-initializers)
if(VANTREL_WARNINGS_AS_ERRORS)
  target_compile_options(vantrel_warnings INTERFACE -Werror)
endif()
target_compile_definitions(vantrel_warnings INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_FOREACH)
if(VANTREL_SANITIZE)
  target_compile_options(vantrel_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vantrel_warnings INTERFACE -fsanitize=address,undefined)
endif()
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (the \"fuzz\" preset sets it)")
  endif()
  target_compile_options(vantrel_warnings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vantrel_warnings INTERFACE -fsanitize=address,undefined)
endif()
