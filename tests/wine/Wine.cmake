# The Windows suites run under Wine, through a script that gives them a Wine
# prefix of the build's own and the DLLs they load: Qt's, MinGW's runtime
# and zlib's.
find_program(WINE wine REQUIRED)
get_filename_component(qt_bin "${Qt6_DIR}/../../../bin" ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE runtime_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(runtime_bin "${runtime_dll}" DIRECTORY)
find_file(ZLIB_DLL zlib1.dll PATHS ${CMAKE_FIND_ROOT_PATH}/lib ${CMAKE_FIND_ROOT_PATH}/bin REQUIRED NO_DEFAULT_PATH)
get_filename_component(zlib_bin "${ZLIB_DLL}" DIRECTORY)
# Wine takes Windows paths; the whole Unix tree is its drive Z:.
set(KORVANE_WINE_PATH "")
foreach(folder ${qt_bin} ${runtime_bin} ${zlib_bin})
    string(REPLACE "/" "\\\\" folder "Z:${folder}")
    string(APPEND KORVANE_WINE_PATH "${folder};")
endforeach()
set(KORVANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-in-wine.sh.in ${PROJECT_BINARY_DIR}/run-in-wine.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/run-in-wine.sh)
