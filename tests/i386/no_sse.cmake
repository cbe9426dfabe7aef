# The 32-bit program must run on any i686, which may lack MMX and SSE: its
# disassembly may hold no SSE or MMX instruction and no vector register.
# Run as: cmake -DOBJDUMP=... -DPROGRAM=... -P no_sse.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${PROGRAM} failed (${status})")
endif()
# A listing without the program's own code would pass for the wrong reason.
if(NOT listing MATCHES "<main>:" OR NOT listing MATCHES "<_Z12perft_search")
  message(FATAL_ERROR "the disassembly of ${PROGRAM} lacks the program's functions")
endif()
string(REGEX MATCHALL "\n[ ]*[0-9a-f]+:[^\n]*(%[xyz]mm[0-9]|%mm[0-7]|prefetch|[lsm]fence|clflush|movnt|maskmov|[ls]dmxcsr|emms|fxsave|fxrstor)[^\n]*"
  found "${listing}")
list(LENGTH found count)
if(count GREATER 0)
  list(SUBLIST found 0 10 first)
  string(REPLACE ";" "" first "${first}")
  message(FATAL_ERROR "${count} SSE/MMX instructions in ${PROGRAM}, the first:${first}")
endif()
message(STATUS "no SSE or MMX instruction in ${PROGRAM}")
