# Builds the instrumented engine in its own tree and runs the training
# program there, which writes the profile the release build compiles from.
# Called by the build (cmake -P) with SOURCE_DIR, TREE, DATA, STAMP, GENERATOR,
# CXX_COMPILER, C_COMPILER, BUILD_TYPE, CXX_FLAGS, C_FLAGS, LINKER_FLAGS and JOBS.
# With QUELMARK_TRAINING_PROGRESS set in the environment (scripts/play) the
# training build shows its own progress instead of writing it to build.log.
get_filename_component(log_dir ${TREE} DIRECTORY)
file(MAKE_DIRECTORY ${TREE})
set(build_output OUTPUT_FILE ${log_dir}/build.log ERROR_FILE ${log_dir}/build.log)
if(DEFINED ENV{QUELMARK_TRAINING_PROGRESS})
  set(build_output)
endif()
message(STATUS "Profile 1/3: configuring the instrumented engine")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
          -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
          -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_C_FLAGS=${C_FLAGS}
          -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}
          -DQUELMARK_PGO=OFF -DQUELMARK_PROFILE_PHASE=generate -DQUELMARK_PROFILE_DIR=${DATA}
          -DQUELMARK_TESTS=OFF
  OUTPUT_FILE ${log_dir}/configure.log ERROR_FILE ${log_dir}/configure.log
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the training tree failed, see ${log_dir}/configure.log")
endif()
# The outer make's job server does not reach this build.
unset(ENV{MAKEFLAGS})
unset(ENV{MAKELEVEL})
unset(ENV{MFLAGS})
message(STATUS "Profile 2/3: building the instrumented engine")
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${TREE} --target bench_train -j ${JOBS}
  ${build_output}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the training tree failed, see ${log_dir}/build.log")
endif()
# Counts add up from run to run: start from none.
message(STATUS "Profile 3/3: the training run")
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${TREE}/bench/bench_train RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the training run failed")
endif()
file(TOUCH ${STAMP})
