# Configures PROJECT_DIR, which takes SOURCE_DIR in with FetchContent, with every optional
# package hidden from CMake (CLI11, GoogleTest, Google Benchmark, the JDK; CRC-32 from zlib);
# builds it and runs its program, which must print "consumer: OK".
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/TesuRunStep.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(hidden)
foreach(package CLI11 GTest benchmark JNI Java)
  list(APPEND hidden -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
run_step("configuring the project" ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR} -G ${GENERATOR}
         -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
         -DTESU_SOURCE_DIR=${SOURCE_DIR} -DTESU_CRC32=zlib ${hidden})
run_step("building the project" ${CMAKE_COMMAND} --build ${WORK_DIR} -j 2)
run_step("running its program" ${WORK_DIR}/consumer)
if(NOT step_output STREQUAL "consumer: OK\n")
  message(FATAL_ERROR "unexpected output:\n${step_output}")
endif()
message(STATUS "the libraries build and run as a subproject, without the optional packages")
