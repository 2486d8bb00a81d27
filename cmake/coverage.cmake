# coverage-report: line and branch coverage of src/ after the tests have run,
# one report per target built in src/. The kernel objects are compiled from
# one source, once per instruction set; gcovr would merge them into one
# row_kernels.cpp, so each target's object directory is read on its own.
# The counts are deleted afterwards, so the next report covers only the runs
# made after this one.

find_program(GCOVR_EXECUTABLE gcovr REQUIRED)
string(REGEX MATCH "^[0-9]+" _solver_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
find_program(GCOV_EXECUTABLE NAMES gcov-${_solver_gcc_major} gcov REQUIRED)

# Branch figures in the text report: --txt-metric in newer gcovr, --branches in
# older ones such as 5.2 (Debian 12).
execute_process(COMMAND ${GCOVR_EXECUTABLE} --help OUTPUT_VARIABLE _solver_gcovr_help)
if(_solver_gcovr_help MATCHES "--txt-metric")
  set(_solver_gcovr_branches --txt-metric=branch)
else()
  set(_solver_gcovr_branches --branches)
endif()

set(_solver_gcovr_options --gcov-executable ${GCOV_EXECUTABLE} --root ${PROJECT_SOURCE_DIR}
                          --filter ${PROJECT_SOURCE_DIR}/src/ --txt)
set(_solver_report_commands)
get_property(_solver_src_targets DIRECTORY ${PROJECT_SOURCE_DIR}/src PROPERTY BUILDSYSTEM_TARGETS)
foreach(_target IN LISTS _solver_src_targets)
  get_target_property(_type ${_target} TYPE)
  if(NOT _type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|EXECUTABLE)$")
    continue()
  endif()
  # Where CMake's Makefile and Ninja generators put the target's objects.
  set(_objects ${PROJECT_BINARY_DIR}/src/CMakeFiles/${_target}.dir)
  list(APPEND _solver_report_commands
       COMMAND ${CMAKE_COMMAND} -E echo "== ${_target}: lines"
       COMMAND ${GCOVR_EXECUTABLE} ${_objects} ${_solver_gcovr_options}
       COMMAND ${CMAKE_COMMAND} -E echo "== ${_target}: branches"
       COMMAND ${GCOVR_EXECUTABLE} ${_objects} ${_solver_gcovr_options} ${_solver_gcovr_branches})
endforeach()

add_custom_target(coverage-report
  ${_solver_report_commands}
  COMMAND find ${PROJECT_BINARY_DIR} -name "*.gcda" -delete
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "line and branch coverage of src/ per target"
  VERBATIM)
