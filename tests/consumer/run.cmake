# Installs the project's build into a scratch prefix, builds the consumer project
# against it, runs it on the small OPF case and compares its file with the golden.
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/opf_consumer ${SOURCE_DIR}/tests/fixtures/opf/small_case.raw
    ${SOURCE_DIR}/tests/fixtures/opf/one_template_per_class.csv ${WORK_DIR}/small_case.opf)
# Of the headers, the two public ones alone are installed.
file(GLOB_RECURSE headers RELATIVE ${WORK_DIR}/prefix/include ${WORK_DIR}/prefix/include/*)
if(NOT headers STREQUAL "vavuriv/vavuriv.h;vavuriv/vavuriv.hpp")
  message(FATAL_ERROR "installed headers: ${headers}; expected vavuriv/vavuriv.h and vavuriv/vavuriv.hpp alone")
endif()
file(READ ${WORK_DIR}/small_case.opf written)
file(READ ${SOURCE_DIR}/tests/golden/opf/small_case.opf golden)
if(NOT written STREQUAL golden)
  message(FATAL_ERROR "the consumer's PSLF file differs from tests/golden/opf/small_case.opf")
endif()
message(STATUS "the installed package builds a consumer that writes the golden PSLF file")
