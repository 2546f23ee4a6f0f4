# Runs the build target's replay over its corpus twice: with TMPDIR naming a
# folder that does not exist, where it must fail (it works in TMPDIR), and
# with TMPDIR naming an empty folder, which must be empty again at the end.
#   cmake -DREPLAY=<build_replay> -DINPUTS=<corpus folder> -DWORK=<folder> -P temporary_folder_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/missing ${REPLAY} ${INPUTS}
                RESULT_VARIABLE missing_result OUTPUT_QUIET ERROR_QUIET)
if(missing_result EQUAL 0)
  message(FATAL_ERROR "build_replay ran with TMPDIR=${WORK}/missing: it did not work in TMPDIR")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} ${REPLAY} ${INPUTS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "build_replay failed: ${result}")
endif()
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "build_replay left behind: ${left}")
endif()
file(REMOVE_RECURSE ${WORK})
