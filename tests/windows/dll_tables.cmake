# The tables of vavuriv.dll as `objdump -p` shows them: exactly the three functions of
# driver/vavuriv.h exported, by their plain names, and nothing imported but Windows'
# own KERNEL32.dll and the C runtime (the C++ runtime, libgcc and winpthread are linked
# into the DLL).
# Variables: OBJDUMP, DLL.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc}): ${err}")
endif()
string(REPLACE "\r" "" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# "\t[Ordinal/Name Pointer] Table" lists the exports: "\t[   0] +base[   1]  0000 name".
set(exports "")
set(imports "")
set(in_exports FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^\t\\[ *[0-9]+\\] (.*)$")
    set(entry "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^\\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ +" "" entry "${entry}")
    string(REGEX REPLACE "^[0-9a-fA-F]+ +" "" entry "${entry}")  # objdump without +base
    list(APPEND exports "${entry}")
  elseif(in_exports)
    set(in_exports FALSE)
  endif()
  if(line MATCHES "^\tDLL Name: (.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(SORT exports)
set(expected cancelConversion getConvertedFileCount mainFunc)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports of ${DLL}: '${exports}', expected '${expected}'\n${dump}")
endif()

if(NOT imports)
  message(FATAL_ERROR "no import table found in the dump of ${DLL}\n${dump}")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  # The C runtime: msvcrt.dll, or the Universal CRT's ucrtbase.dll and api-ms-win-crt-*.
  if(NOT lower MATCHES "^(kernel32\\.dll|msvcrt\\.dll|ucrtbase\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll)$")
    message(FATAL_ERROR "${DLL} imports ${dll}; it may import only KERNEL32.dll and the C runtime "
                        "(all imports: ${imports})")
  endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
