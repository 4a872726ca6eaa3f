# zlib and libmd for WebAssembly, compiled from Debian's source packages, which
# web/fetch-sources.sh downloads (apt checks them against the archive's signed index) and
# unpacks into REELWRIGHT_WEB_SOURCES. Only what the converter calls is compiled: zlib's inflate
# and CRC-32, libmd's MD5 and SHA-1.
enable_language(C)
set(REELWRIGHT_WEB_SOURCES "${PROJECT_BINARY_DIR}/sources" CACHE PATH
    "Where web/fetch-sources.sh unpacked zlib's and libmd's sources")
file(GLOB zlib_dir LIST_DIRECTORIES true "${REELWRIGHT_WEB_SOURCES}/zlib-*")
file(GLOB libmd_dir LIST_DIRECTORIES true "${REELWRIGHT_WEB_SOURCES}/libmd-*")
if(NOT zlib_dir OR NOT libmd_dir)
  message(FATAL_ERROR "zlib's and libmd's sources not found in ${REELWRIGHT_WEB_SOURCES}: "
                      "run web/fetch-sources.sh ${REELWRIGHT_WEB_SOURCES}")
endif()

# The rest of zlib (its gzip files and deflate) is for FCEUX's core in the page's check; an
# object nothing calls is left out of a module.
add_library(reelwright_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/crc32.c ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c
  ${zlib_dir}/inftrees.c ${zlib_dir}/zutil.c ${zlib_dir}/gzlib.c ${zlib_dir}/gzread.c
  ${zlib_dir}/gzwrite.c ${zlib_dir}/gzclose.c ${zlib_dir}/deflate.c ${zlib_dir}/trees.c
  ${zlib_dir}/compress.c ${zlib_dir}/uncompr.c)
target_include_directories(reelwright_zlib SYSTEM PUBLIC ${zlib_dir})
# What zlib's configure script finds on a POSIX system, which its gzip files read and write
# with; for every file that includes zlib.h, so that its offsets are the same size everywhere.
target_compile_definitions(reelwright_zlib PUBLIC Z_HAVE_UNISTD_H)
target_compile_options(reelwright_zlib PRIVATE -O3)
add_library(ZLIB::ZLIB ALIAS reelwright_zlib)

# libmd's config.h holds only what its configure script finds; MD5 and SHA-1 read none of it
# but the byte order, which WebAssembly's (little-endian) is by default.
file(WRITE "${PROJECT_BINARY_DIR}/libmd-config/config.h" "/* WebAssembly: little-endian */\n")
add_library(reelwright_libmd STATIC ${libmd_dir}/src/md5.c ${libmd_dir}/src/sha1.c)
target_include_directories(reelwright_libmd SYSTEM PUBLIC ${libmd_dir}/include
  PRIVATE "${PROJECT_BINARY_DIR}/libmd-config")
target_compile_options(reelwright_libmd PRIVATE -O3)
