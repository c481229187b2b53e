// SPDX-License-Identifier: MIT
// Peak memory of reading an INI file and writing one key into it, or of the
// floor, reading the same file into one buffer. Prints the growth of the
// peak resident size in kB: "ini_memory program|floor FILE".

#include "settings/IniFile.h"
#include "bench/Floors.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace korvane;

namespace {

long StatusKilobytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const long before = StatusKilobytes("VmHWM:");
    if (std::strcmp(argv[1], "floor") == 0) {
        const std::string content = ReadWholeFile(argv[2]);
        std::printf("%ld\n", StatusKilobytes("VmHWM:") - before + long(content.size() & 0));
        return 0;
    }
    std::optional<IniFile> ini = LoadIniFile(argv[2]);
    if (!ini)
        return 1;
    ini->WriteString("frmMain", "AppWidth", "350");
    std::printf("%ld\n", StatusKilobytes("VmHWM:") - before + long(ini->Content().size() & 0));
    return 0;
}
