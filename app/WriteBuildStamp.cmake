# SPDX-License-Identifier: MIT
# Writes the source that fixes the build time into the executable. Run before
# each link, so that the time changes whenever the executable is linked anew.
# The compiler's __DATE__ and __TIME__ honour SOURCE_DATE_EPOCH.
#
# With NOTE instead of OUTPUT: notes the value of SOURCE_DATE_EPOCH in the
# file NOTE, which is left as it is while the value stays the same.
if(DEFINED NOTE)
    set(value "$ENV{SOURCE_DATE_EPOCH}")
    set(old "<none>")
    if(EXISTS "${NOTE}")
        file(READ "${NOTE}" old)
    endif()
    if(NOT old STREQUAL value)
        file(WRITE "${NOTE}" "${value}")
    endif()
    return()
endif()
file(WRITE "${OUTPUT}" "#include \"app/BuildInfo.h\"\n\nnamespace korvane {\n\nconst char *BuildTimestamp()\n{\n    return __DATE__ \", \" __TIME__;\n}\n\n} // namespace korvane\n")
