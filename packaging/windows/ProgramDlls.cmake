# SPDX-License-Identifier: MIT
# The DLLs the Windows program loads besides the system's: Qt's, the MinGW
# runtime's and zlib's (korvane_windows_dlls), and the folders they lie in
# (korvane_windows_dll_folders), for the zip and for running under Wine.
get_filename_component(korvane_qt_root "${Qt6_DIR}/../../.." ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE runtime_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(runtime_bin "${runtime_dll}" DIRECTORY)
find_file(ZLIB_DLL zlib1.dll PATHS ${CMAKE_FIND_ROOT_PATH}/lib ${CMAKE_FIND_ROOT_PATH}/bin REQUIRED NO_DEFAULT_PATH)
find_file(WINPTHREAD_DLL libwinpthread-1.dll PATHS ${runtime_bin} ${CMAKE_FIND_ROOT_PATH}/lib REQUIRED NO_DEFAULT_PATH)
set(korvane_windows_dlls ${korvane_qt_root}/bin/Qt6Core.dll ${korvane_qt_root}/bin/Qt6Gui.dll
    ${korvane_qt_root}/bin/Qt6Widgets.dll ${runtime_bin}/libstdc++-6.dll ${runtime_bin}/libgcc_s_seh-1.dll
    ${WINPTHREAD_DLL} ${ZLIB_DLL})
set(korvane_windows_dll_folders "")
foreach(dll ${korvane_windows_dlls})
    get_filename_component(folder ${dll} DIRECTORY)
    list(APPEND korvane_windows_dll_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES korvane_windows_dll_folders)
