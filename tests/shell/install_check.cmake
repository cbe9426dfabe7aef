# Installs BUILD into a scratch prefix and checks the tree and the installed program.
string(RANDOM LENGTH 8 tag)
set(prefix /tmp/quelmark_install_${tag})
set(work ${prefix}/work)
file(REMOVE_RECURSE ${prefix})

function(fail text)
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "${text}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed: ${out}${err}")
endif()

# Exactly these three files.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected bin/quelmark share/man/man6/quelmark.6 share/quelmark/openings.bok)
if(NOT installed STREQUAL expected)
  fail("installed ${installed}, expected ${expected}")
endif()
file(SHA256 ${SOURCE}/book/openings.bok want)
file(SHA256 ${prefix}/share/quelmark/openings.bok got)
if(NOT want STREQUAL got)
  fail("the installed book differs from book/openings.bok")
endif()

# The manual page reads without a formatter warning, when groff is there.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -ww -z ${prefix}/share/man/man6/quelmark.6
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("groff on the manual page: ${err}")
  endif()
endif()

# Started in a folder with no book, the engine plays White's first move from
# the installed book (no "Could not open book file").
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/input "enginewhite\nstart\nquit\n")
execute_process(COMMAND ${prefix}/bin/quelmark WORKING_DIRECTORY ${work}
  INPUT_FILE ${work}/input RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${work}/log.info log)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nengine's move: move [a-h][1-8][a-h][1-8]\n" OR err MATCHES "book"
   OR NOT log MATCHES "Opening book: ${prefix}/share/quelmark/openings.bok\n")
  fail("the installed program did not play from the installed book:\n${out}\n${err}\n${log}")
endif()
file(REMOVE_RECURSE ${prefix})
