# The ABI guard: the ABI of both libraries, as libabigail's abidw records it from their debug
# information and public headers, is kept in abi/<SONAME>.abi. The target abi-baseline writes
# those files anew from this build; the tests abi_compatible.<library> compare the built
# libraries with them (abidiff) and fail on any change but added functions and variables.
# Only where the baseline was made: GCC on x86_64 Linux, in a build with debug information.
if(CMAKE_CROSSCOMPILING OR WIN32 OR APPLE)
  return()
endif()
find_program(TESU_ABIDW abidw)
find_program(TESU_ABIDIFF abidiff)
if(NOT TESU_ABIDW OR NOT TESU_ABIDIFF)
  message(STATUS "ABI check: abidw/abidiff not found (package abigail-tools); not run")
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64"
   OR NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  message(STATUS "ABI check: the baseline is of a GCC x86_64 build with debug information; "
                 "not run in this build")
  return()
endif()

set(TESU_ABI_DIR ${PROJECT_SOURCE_DIR}/abi)
string(REPLACE ";" "|" _tesu_abi_headers "${TESU_PUBLIC_HEADERS}")
set(_tesu_abi_dumps)
foreach(_tesu_lib Portability Tesu_Utilities)
  set(_tesu_abi_args -DABIDW=${TESU_ABIDW} -DABIDIFF=${TESU_ABIDIFF}
      -DLIBRARY=$<TARGET_FILE:${_tesu_lib}>
      -DBASELINE=${TESU_ABI_DIR}/$<TARGET_SONAME_FILE_NAME:${_tesu_lib}>.abi
      "-DHEADERS=${_tesu_abi_headers}")
  list(APPEND _tesu_abi_dumps
       COMMAND ${CMAKE_COMMAND} -DMODE=dump ${_tesu_abi_args}
               -P ${CMAKE_CURRENT_LIST_DIR}/TesuAbiCheck.cmake)
  if(TESU_BUILD_TESTS)
    add_test(NAME abi_compatible.${_tesu_lib}
             COMMAND ${CMAKE_COMMAND} -DMODE=check ${_tesu_abi_args}
                     -P ${CMAKE_CURRENT_LIST_DIR}/TesuAbiCheck.cmake)
  endif()
endforeach()
add_custom_target(abi-baseline ${_tesu_abi_dumps}
  DEPENDS Portability Tesu_Utilities
  COMMENT "Writing the ABI baseline abi/*.abi from this build"
  VERBATIM)
