# What the MinGW-w64 toolchain files share; they set VAVURIV_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first. Debian's MinGW-w64 compilers of the variant with POSIX
# threads (the -posix packages: std::thread and std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VAVURIV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VAVURIV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VAVURIV_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${VAVURIV_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")

# Libraries and headers of the target only; programs (the emulator, objdump) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VAVURIV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
