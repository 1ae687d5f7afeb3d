# One interface target carries the warnings and sanitizer flags; every target links it.
add_library(msg_options INTERFACE)
target_compile_options(msg_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
if(MSG_WERROR)
  target_compile_options(msg_options INTERFACE -Werror)
endif()
target_compile_definitions(msg_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(MSG_SANITIZE)
  set(MSG_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(msg_options INTERFACE ${MSG_SANITIZER_FLAGS})
  target_link_options(msg_options INTERFACE ${MSG_SANITIZER_FLAGS})
endif()

# Tests, benchmarks and fuzzers index byte buffers with plain ints throughout.
add_library(msg_test_options INTERFACE)
target_link_libraries(msg_test_options INTERFACE msg_options)
target_compile_options(msg_test_options INTERFACE -Wno-sign-conversion)
