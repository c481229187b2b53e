# Writes the source that fixes the build time into the executable. Run before
# each link, so that the time changes whenever the executable is linked anew.
# The compiler's __DATE__ and __TIME__ honour SOURCE_DATE_EPOCH.
file(WRITE "${OUTPUT}" "#include \"app/BuildInfo.h\"\n\nconst char *BuildTimestamp()\n{\n    return __DATE__ \", \" __TIME__;\n}\n")
