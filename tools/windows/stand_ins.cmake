# stand_ins.cmake: a screen-reader back-end whose Windows form is not in the
# tree yet is built as "not running", so the rest of the Windows build goes on;
# the configure step names each one. With every *_windows.cpp present this
# adds nothing; nor for a back-end that not_running_backends_windows.cpp
# already serves (one the platform lacks). The speech worker serves only the
# sd back-end: without its Windows form it is left out along with that back-end.
set(KIV_STAND_IN_DIR ${CMAKE_BINARY_DIR}/stand-ins)
file(READ ${CMAKE_SOURCE_DIR}/game-kit/screen-reader/not_running_backends_windows.cpp kiv_not_running)
file(GLOB kiv_linux_backends RELATIVE ${CMAKE_SOURCE_DIR}/game-kit/screen-reader
  ${CMAKE_SOURCE_DIR}/game-kit/screen-reader/*_linux.cpp)
foreach(linux_form ${kiv_linux_backends})
  string(REGEX REPLACE "_linux\\.cpp$" "" name ${linux_form})
  string(FIND "${kiv_not_running}" "make_${name}_backend(" kiv_served)
  if(name STREQUAL "speech_worker" OR EXISTS ${CMAKE_SOURCE_DIR}/game-kit/screen-reader/${name}_windows.cpp
     OR NOT kiv_served EQUAL -1)
    continue()
  endif()
  message(WARNING "game-kit/screen-reader/${name}_windows.cpp is missing: ${name} is built as not running")
  file(WRITE ${KIV_STAND_IN_DIR}/${name}_stand_in.cpp
"#include \"game-kit/screen-reader/not_running_backend.h\"\n\
std::unique_ptr<speech_backend> make_${name}_backend() { return std::make_unique<not_running_backend>(); }\n")
  list(APPEND KIV_SOURCES ${KIV_STAND_IN_DIR}/${name}_stand_in.cpp)
endforeach()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/game-kit/screen-reader/speech_worker_windows.cpp)
  message(WARNING "game-kit/screen-reader/speech_worker_windows.cpp is missing: the speech worker is left out")
  list(FILTER KIV_SOURCES EXCLUDE REGEX "/speech_worker\\.cpp$")
endif()
