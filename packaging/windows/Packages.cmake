# SPDX-License-Identifier: MIT
# What a Windows user gets: a portable folder, zipped, and an installer
# made with NSIS from the same folder. `make windows` builds both
# (windows_packages) and writes their SHA-256 beside them.
set(package_name ${KORVANE_COMMAND}-${PROJECT_VERSION}-win64)
set(stage ${PROJECT_BINARY_DIR}/${package_name})
set(zip ${PROJECT_BINARY_DIR}/${package_name}.zip)
set(setup ${PROJECT_BINARY_DIR}/${KORVANE_COMMAND}-${PROJECT_VERSION}-setup.exe)

# The DLLs the program loads, and its platform and style plugins. The
# native-looking style is named anew in Qt 6.8.
include(${CMAKE_CURRENT_LIST_DIR}/ProgramDlls.cmake)
set(styles ${korvane_qt_root}/plugins/styles)
file(GLOB style_plugin ${styles}/qwindowsvistastyle.dll ${styles}/qmodernwindowsstyle.dll)
set(stage_dlls "")
foreach(dll ${korvane_windows_dlls})
    get_filename_component(name ${dll} NAME)
    list(APPEND stage_dlls ${stage}/${name})
endforeach()
get_filename_component(style_name "${style_plugin}" NAME)

# The licences of what the folder holds: Korvane's own (MIT), Qt's (LGPL-3,
# which builds on the GPL-3), the notices of the third-party code in the Qt
# DLLs and where their exact source comes from (written when Qt for Windows
# was built), zlib's, and GCC's and MinGW-w64's runtime libraries'. Each
# is copied under the name it has in the zip, with CR LF line ends as
# Windows' text files have them.
set(qt_notices ${korvane_qt_root}/notices)
if(NOT EXISTS ${qt_notices}/Qt-third-party.txt)
    message(FATAL_ERROR "${korvane_qt_root} holds no notices (a Qt for Windows of an older build script): "
                        "configure this folder anew with scripts/configure-windows.sh")
endif()
set(licences
    ${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt
    /usr/share/common-licenses/LGPL-3 licences/Qt-LGPL-3.txt /usr/share/common-licenses/GPL-3 licences/GPL-3.txt
    ${qt_notices}/Qt-third-party.txt licences/Qt-third-party.txt ${qt_notices}/Qt-source.txt licences/Qt-source.txt
    /usr/share/doc/libz-mingw-w64/copyright licences/zlib.txt
    /usr/share/doc/gcc-mingw-w64-base/copyright licences/GCC-runtime.txt
    /usr/share/doc/mingw-w64-common/copyright licences/MinGW-w64.txt)
set(licence_files "")
list(LENGTH licences count)
math(EXPR last "${count} - 2")
foreach(at RANGE 0 ${last} 2)
    math(EXPR name_at "${at} + 1")
    list(GET licences ${at} source)
    list(GET licences ${name_at} name)
    # Read again when it changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    # Written where the build looks only when it changed.
    file(WRITE ${PROJECT_BINARY_DIR}/notices.new "${text}")
    configure_file(${PROJECT_BINARY_DIR}/notices.new ${PROJECT_BINARY_DIR}/notices/${name} COPYONLY)
    list(APPEND licence_files ${PROJECT_BINARY_DIR}/notices/${name})
endforeach()
# What built those Qt DLLs, as it built them, to build them again with: the
# script and the files it takes in, with the LF line ends that sh and CMake
# read.
foreach(name build-qt-windows.sh mingw-w64.cmake cache-lock.sh qt-notices.py)
    if(NOT EXISTS ${qt_notices}/${name})
        message(FATAL_ERROR "${korvane_qt_root} lacks notices/${name} (a Qt for Windows of an older build "
                            "script): configure this folder anew with scripts/configure-windows.sh")
    endif()
    configure_file(${qt_notices}/${name} ${PROJECT_BINARY_DIR}/notices/licences/${name} COPYONLY)
    list(APPEND licence_files ${PROJECT_BINARY_DIR}/notices/licences/${name})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
# Qt looks for its plugins in the folder it was built in unless a qt.conf
# beside the program says otherwise: on a user's machine that folder is
# anyone's to make, and where it exists (this one) it holds plugins the
# program never uses. (Not in the build folder, whose test programs take
# Qt's own.)
set(qt_conf ${CMAKE_CURRENT_LIST_DIR}/qt.conf)
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane.nsi.in ${PROJECT_BINARY_DIR}/korvane.nsi @ONLY)

add_custom_command(OUTPUT ${stage}/.staged
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/platforms ${stage}/styles ${stage}/licences
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${KORVANE_COMMAND}> ${korvane_windows_dlls}
            ${PROJECT_BINARY_DIR}/README.txt ${qt_conf} ${stage}/
    COMMAND ${CMAKE_COMMAND} -E copy ${korvane_qt_root}/plugins/platforms/qwindows.dll ${stage}/platforms/
    COMMAND ${CMAKE_COMMAND} -E copy ${style_plugin} ${stage}/styles/
    # Without their symbols, which serve no user.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${stage}/${KORVANE_COMMAND}.exe ${stage_dlls} ${stage}/platforms/qwindows.dll
            ${stage}/styles/${style_name}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_BINARY_DIR}/notices ${stage}
    COMMAND ${CMAKE_COMMAND} -E touch ${stage}/.staged
    DEPENDS ${KORVANE_COMMAND} ${korvane_windows_dlls} ${PROJECT_BINARY_DIR}/README.txt ${qt_conf} ${licence_files}
    COMMENT "Gathering ${package_name}")

set(installer_files ${PROJECT_BINARY_DIR}/installer-files.nsh)
add_custom_command(OUTPUT ${zip} ${installer_files}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DNAME=${package_name} -DZIP=${zip} -DFILES=${installer_files}
            -P ${CMAKE_CURRENT_LIST_DIR}/Archive.cmake
    DEPENDS ${stage}/.staged ${CMAKE_CURRENT_LIST_DIR}/Archive.cmake
    COMMENT "Zipping ${package_name}.zip")

find_program(MAKENSIS makensis REQUIRED)
add_custom_command(OUTPUT ${setup}
    COMMAND ${MAKENSIS} -V2 -DSTAGE=${stage} -DOUTFILE=${setup} -DFILES=${installer_files}
            ${PROJECT_BINARY_DIR}/korvane.nsi
    # After the zip, which gives the staged files their time and lists them.
    DEPENDS ${zip} ${installer_files} ${PROJECT_BINARY_DIR}/korvane.nsi ${PROJECT_SOURCE_DIR}/packaging/icons/korvane.ico
    COMMENT "Making the installer")

# Nothing is signed: the SHA-256 of each file lets a user check a download.
add_custom_target(windows_packages ALL
    COMMAND sha256sum ${package_name}.zip ${KORVANE_COMMAND}-${PROJECT_VERSION}-setup.exe > SHA256SUMS
    COMMAND cat SHA256SUMS
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${zip} ${setup}
    BYPRODUCTS ${PROJECT_BINARY_DIR}/SHA256SUMS)
