# zstd's decompression (a TAStudio project's LagLog.json.zst) and libpng (the pictures) for
# WebAssembly, compiled from Debian's source packages (libzstd, libpng1.6), which
# web/fetch-sources.sh downloads beside zlib's and libmd's. Only what the check calls is
# compiled.
file(GLOB zstd_dir LIST_DIRECTORIES true "${REELWRIGHT_WEB_SOURCES}/zstd-*")
file(GLOB png_dir LIST_DIRECTORIES true "${REELWRIGHT_WEB_SOURCES}/libpng-*")
if(NOT zstd_dir OR NOT png_dir)
  message(FATAL_ERROR "zstd's and libpng's sources not found in ${REELWRIGHT_WEB_SOURCES}: "
                      "run web/fetch-sources.sh ${REELWRIGHT_WEB_SOURCES}")
endif()

file(GLOB zstd_sources "${zstd_dir}/lib/common/*.c" "${zstd_dir}/lib/decompress/*.c")
add_library(reelwright_zstd STATIC ${zstd_sources})
target_include_directories(reelwright_zstd SYSTEM PUBLIC "${zstd_dir}/lib")
target_compile_definitions(reelwright_zstd PRIVATE ZSTD_DISABLE_ASM=1 ZSTD_MULTITHREAD=0)
target_compile_options(reelwright_zstd PRIVATE -O3 -w)
set(ZSTD_INCLUDE_DIR "${zstd_dir}/lib")
set(ZSTD_LIBRARY reelwright_zstd)

# libpng's build configuration is the one its sources ship ready-made.
configure_file("${png_dir}/scripts/pnglibconf.h.prebuilt"
               "${CMAKE_CURRENT_BINARY_DIR}/png-config/pnglibconf.h" COPYONLY)
set(png_sources)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
        pngtrans pngwio pngwrite pngwtran pngwutil)
  list(APPEND png_sources "${png_dir}/${name}.c")
endforeach()
add_library(reelwright_png STATIC ${png_sources})
target_include_directories(reelwright_png SYSTEM PUBLIC "${png_dir}"
                           "${CMAKE_CURRENT_BINARY_DIR}/png-config")
target_link_libraries(reelwright_png PUBLIC ZLIB::ZLIB)
target_compile_options(reelwright_png PRIVATE -O3 -w)
set(PNG_INCLUDE_DIR "${png_dir}" "${CMAKE_CURRENT_BINARY_DIR}/png-config")
set(PNG_LIBRARY reelwright_png)
