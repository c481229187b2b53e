# What a Windows user gets: a portable folder, zipped, and an installer
# made with NSIS from the same folder. `make windows` builds both
# (windows_packages) and writes their SHA-256 beside them.
set(package_name ${KORVANE_COMMAND}-${PROJECT_VERSION}-win64)
set(stage ${PROJECT_BINARY_DIR}/${package_name})
set(zip ${PROJECT_BINARY_DIR}/${package_name}.zip)
set(setup ${PROJECT_BINARY_DIR}/${KORVANE_COMMAND}-${PROJECT_VERSION}-setup.exe)

# The DLLs the program loads: Qt's, its platform and style plugins, the
# MinGW runtime and zlib. The native-looking style is named anew in Qt 6.8.
get_filename_component(qt_root "${Qt6_DIR}/../../.." ABSOLUTE)
file(GLOB style_plugin ${qt_root}/plugins/styles/qwindowsvistastyle.dll ${qt_root}/plugins/styles/qmodernwindowsstyle.dll)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE runtime_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(runtime_bin "${runtime_dll}" DIRECTORY)
find_file(ZLIB_DLL zlib1.dll PATHS ${CMAKE_FIND_ROOT_PATH}/lib ${CMAKE_FIND_ROOT_PATH}/bin REQUIRED NO_DEFAULT_PATH)
set(program_dlls ${qt_root}/bin/Qt6Core.dll ${qt_root}/bin/Qt6Gui.dll ${qt_root}/bin/Qt6Widgets.dll
    ${runtime_bin}/libstdc++-6.dll ${runtime_bin}/libgcc_s_seh-1.dll ${ZLIB_DLL})
find_file(WINPTHREAD_DLL libwinpthread-1.dll PATHS ${runtime_bin} ${CMAKE_FIND_ROOT_PATH}/lib REQUIRED NO_DEFAULT_PATH)
list(APPEND program_dlls ${WINPTHREAD_DLL})
set(stage_dlls "")
foreach(dll ${program_dlls})
    get_filename_component(name ${dll} NAME)
    list(APPEND stage_dlls ${stage}/${name})
endforeach()
get_filename_component(style_name "${style_plugin}" NAME)

# The licences of what the folder holds: Qt (LGPL-3, which builds on the
# GPL-3), zlib, and GCC's and MinGW-w64's runtime libraries.
set(licences
    /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3
    /usr/share/doc/libz-mingw-w64/copyright /usr/share/doc/gcc-mingw-w64-base/copyright
    /usr/share/doc/mingw-w64-common/copyright)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane.nsi.in ${PROJECT_BINARY_DIR}/korvane.nsi @ONLY)

add_custom_command(OUTPUT ${stage}/.staged
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/platforms ${stage}/styles ${stage}/licences
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${KORVANE_COMMAND}> ${program_dlls} ${PROJECT_BINARY_DIR}/README.txt
            ${stage}/
    COMMAND ${CMAKE_COMMAND} -E copy ${qt_root}/plugins/platforms/qwindows.dll ${stage}/platforms/
    COMMAND ${CMAKE_COMMAND} -E copy ${style_plugin} ${stage}/styles/
    # Without their symbols, which serve no user.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${stage}/${KORVANE_COMMAND}.exe ${stage_dlls} ${stage}/platforms/qwindows.dll
            ${stage}/styles/${style_name}
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/common-licenses/LGPL-3 ${stage}/licences/Qt-LGPL-3.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/common-licenses/GPL-3 ${stage}/licences/GPL-3.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/libz-mingw-w64/copyright ${stage}/licences/zlib.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright ${stage}/licences/GCC-runtime.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-common/copyright ${stage}/licences/MinGW-w64.txt
    COMMAND ${CMAKE_COMMAND} -E touch ${stage}/.staged
    DEPENDS ${KORVANE_COMMAND} ${program_dlls} ${PROJECT_BINARY_DIR}/README.txt ${licences}
    COMMENT "Gathering ${package_name}")

add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${package_name}/${KORVANE_COMMAND}.exe
            ${package_name}/README.txt ${package_name}/platforms ${package_name}/styles ${package_name}/licences
            ${package_name}/Qt6Core.dll ${package_name}/Qt6Gui.dll ${package_name}/Qt6Widgets.dll
            ${package_name}/libstdc++-6.dll ${package_name}/libgcc_s_seh-1.dll ${package_name}/libwinpthread-1.dll
            ${package_name}/zlib1.dll
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${stage}/.staged
    COMMENT "Zipping ${package_name}.zip")

find_program(MAKENSIS makensis REQUIRED)
add_custom_command(OUTPUT ${setup}
    COMMAND ${MAKENSIS} -V2 -DSTAGE=${stage} -DOUTFILE=${setup} ${PROJECT_BINARY_DIR}/korvane.nsi
    DEPENDS ${stage}/.staged ${PROJECT_BINARY_DIR}/korvane.nsi ${PROJECT_SOURCE_DIR}/packaging/icons/korvane.ico
    COMMENT "Making the installer")

# Nothing is signed: the SHA-256 of each file lets a user check a download.
add_custom_target(windows_packages ALL
    COMMAND sha256sum ${package_name}.zip ${KORVANE_COMMAND}-${PROJECT_VERSION}-setup.exe > SHA256SUMS
    COMMAND cat SHA256SUMS
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${zip} ${setup}
    BYPRODUCTS ${PROJECT_BINARY_DIR}/SHA256SUMS)
