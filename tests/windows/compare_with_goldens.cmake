# The files that `vavuriv convert` wrote for the example fragments against the goldens
# of tests/golden/examples, byte for byte, with the Windows line end (CR LF) for every
# line end of the golden.
# Variables: OUTPUT_DIR, GOLDEN_DIR.
set(files Out_combo.raw Out_fragment_1_north.raw Out_fragment_2_south.raw Out_fragment_3_east.raw
          Out_global_mapper.csv)
file(GLOB written RELATIVE ${OUTPUT_DIR} ${OUTPUT_DIR}/*)
list(SORT written)
if(NOT written STREQUAL files)
  message(FATAL_ERROR "${OUTPUT_DIR} holds '${written}', expected '${files}'")
endif()
foreach(name IN LISTS files)
  file(READ ${OUTPUT_DIR}/${name} actual HEX)
  file(READ ${GOLDEN_DIR}/${name} expected HEX)
  # Hex digits in pairs: every 0a of the golden becomes 0d0a.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " expected "${expected}")
  string(REPLACE "0a " "0d0a " expected "${expected}")
  string(REPLACE " " "" expected "${expected}")
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${OUTPUT_DIR}/${name} differs from ${GOLDEN_DIR}/${name} with CR LF line ends")
  endif()
endforeach()
message(STATUS "the five files equal the goldens with CR LF line ends")
