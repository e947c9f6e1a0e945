# The page's files together stay under 100 KB (uncompressed): it is sent whole to every
# browser that opens it, phones on a studio's Wi-Fi included.
# cmake -DPAGE_DIR=... -P PageSize.cmake
set(limit 102400)
file(GLOB files "${PAGE_DIR}/*")
set(total 0)
foreach(f ${files})
  file(SIZE "${f}" size)
  math(EXPR total "${total} + ${size}")
  message(STATUS "${f}: ${size} bytes")
endforeach()
if(NOT files)
  message(FATAL_ERROR "no page files in ${PAGE_DIR}")
endif()
if(total GREATER_EQUAL limit)
  message(FATAL_ERROR "the page's files are ${total} bytes together, over ${limit}")
endif()
message(STATUS "the page's files: ${total} bytes together")
