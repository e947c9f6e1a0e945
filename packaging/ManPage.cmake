# cmake -DPROGRAM=<binary> -DOUT=<page.1.gz> -P ManPage.cmake: the program's own manual
# page (its --help-man), compressed as Debian wants it (gzip -9n: no name, no time).
execute_process(COMMAND ${PROGRAM} --help-man OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help-man failed: ${rc}")
endif()
execute_process(COMMAND gzip -9n -c ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
file(REMOVE ${OUT}.tmp)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${rc}")
endif()
