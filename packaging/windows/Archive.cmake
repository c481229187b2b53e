# SPDX-License-Identifier: MIT
# Zips the staged folder STAGE (named NAME in the zip) into ZIP, with its
# members in a fixed order, so that two builds of one commit give the same
# zip, and writes the installer's File commands for the same files in the
# same order into FILES (NSIS's File /r takes a folder's files in the order
# the file system lists them, which differs from one checkout to another). Where SOURCE_DATE_EPOCH is set (make windows sets it), every staged
# file takes that time first, in the zip and in the installer made from the
# folder; otherwise each keeps its own.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(REMOVE_ITEM files .staged)
list(SORT files)
if(epoch)
    file(GLOB_RECURSE everything LIST_DIRECTORIES true "${STAGE}/*")
    execute_process(COMMAND touch -h -d "@${epoch}" "${STAGE}" ${everything} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot give the staged files the time ${epoch}")
    endif()
endif()
set(members "")
foreach(file ${files})
    string(APPEND members "${NAME}/${file}\n")
endforeach()
get_filename_component(list_file "${ZIP}.members" ABSOLUTE)
file(WRITE "${list_file}" "${members}")
file(REMOVE "${ZIP}")
get_filename_component(top "${STAGE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip "--files-from=${list_file}"
                WORKING_DIRECTORY "${top}" RESULT_VARIABLE failed)
file(REMOVE "${list_file}")
if(failed)
    message(FATAL_ERROR "zipping ${STAGE} failed")
endif()

set(commands "")
set(folder "")
foreach(file ${files})
    get_filename_component(in "${file}" DIRECTORY)
    if(NOT in STREQUAL folder OR commands STREQUAL "")
        set(folder "${in}")
        string(REPLACE "/" "\\" out "$INSTDIR/${in}")
        string(REGEX REPLACE "\\\\$" "" out "${out}")
        string(APPEND commands "SetOutPath \"${out}\"\n")
    endif()
    string(REPLACE "/" "\\" name "${file}")
    string(APPEND commands "File \"\${STAGE}\\${name}\"\n")
endforeach()
file(WRITE "${FILES}" "${commands}")
