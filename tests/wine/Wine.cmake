# SPDX-License-Identifier: MIT
# The Windows suites run under Wine, through a script that gives them a Wine
# prefix of the build's own and the DLLs they load: Qt's, MinGW's runtime
# and zlib's.
find_program(WINE wine REQUIRED)
include(${PROJECT_SOURCE_DIR}/packaging/windows/ProgramDlls.cmake)
# Wine takes Windows paths; the whole Unix tree is its drive Z:.
set(KORVANE_WINE_PATH "")
foreach(folder ${korvane_windows_dll_folders})
    string(REPLACE "/" "\\\\" folder "Z:${folder}")
    string(APPEND KORVANE_WINE_PATH "${folder};")
endforeach()
set(KORVANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-in-wine.sh.in ${PROJECT_BINARY_DIR}/run-in-wine.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/run-in-wine.sh)
