# check_include.cmake - compiles one #include with a room's include folder and checks that it
# compiles exactly when the room may use what it names.
#
#   cmake -DCOMPILER=... -DROOM_DIR=<build>/rooms/<target> -DHEADER=adapter/session.h
#         -DALLOWED=ON|OFF -DWORK=<dir> -P check_include.cmake
file(MAKE_DIRECTORY ${WORK})
# One file per row: rows of several libraries name the same header and run at once.
string(MAKE_C_IDENTIFIER "${ROOM_DIR}/${HEADER}" name)
set(source ${WORK}/${name}.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I${ROOM_DIR} ${source}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(ALLOWED AND NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} should compile from ${ROOM_DIR}:\n${err}")
endif()
if(NOT ALLOWED)
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiled from ${ROOM_DIR}, against the rooms' direction")
  endif()
  # Refused for the right reason: the header is not there, not some other error.
  if(NOT err MATCHES "${HEADER}")
    message(FATAL_ERROR "${HEADER} from ${ROOM_DIR} failed for another reason:\n${err}")
  endif()
endif()
