# MODE=dump: writes the ABI of LIBRARY to BASELINE (abidw, the types of the public HEADERS,
# separated by "|", without paths or source locations, so that the file changes only with the
# ABI). MODE=check: compares LIBRARY with BASELINE (abidiff) and fails on any difference but
# added functions and variables, showing abidiff's report.
cmake_minimum_required(VERSION 3.20)

if(MODE STREQUAL "dump")
  string(REPLACE "|" ";" headers "${HEADERS}")
  list(TRANSFORM headers PREPEND "--header-file;")
  execute_process(COMMAND ${ABIDW} --exported-interfaces-only --drop-private-types
                          --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed
                          --type-id-style hash ${headers} --out-file ${BASELINE} ${LIBRARY}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "abidw ${LIBRARY} failed (${status}):\n${errors}")
  endif()
  message(STATUS "wrote ${BASELINE}")
elseif(MODE STREQUAL "check")
  if(NOT EXISTS ${BASELINE})
    message(FATAL_ERROR "no ABI baseline ${BASELINE}: scripts/abi-baseline.sh writes it")
  endif()
  execute_process(COMMAND ${ABIDIFF} --no-added-syms --fail-no-debug-info ${BASELINE} ${LIBRARY}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT status EQUAL 0)
    get_filename_component(name ${BASELINE} NAME_WE)
    message(FATAL_ERROR
      "The ABI of ${LIBRARY} differs from ${BASELINE} (abidiff status ${status}):\n"
      "${report}\n"
      "Programs built against the recorded ABI may break. Undo the change, or make the break "
      "deliberately: raise the major version (the SOVERSION of both libraries) and run "
      "scripts/abi-baseline.sh. A change that is compatible but beyond added functions "
      "(for instance a new enumerator) is recorded with scripts/abi-baseline.sh alone.")
  endif()
  message(STATUS "${LIBRARY}: the ABI of ${BASELINE}, or additions to it")
else()
  message(FATAL_ERROR "MODE must be dump or check")
endif()
