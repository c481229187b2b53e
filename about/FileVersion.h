#pragma once

// The file version that an executable of this program carries: two 32-bit
// words in an ELF note of its own (owner "Korvane", type 1), written at build
// time from the project's version number.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct FileVersion
{
    std::uint32_t dwFileVersionMS; // major << 16 | minor
    std::uint32_t dwFileVersionLS; // release << 16 | build
};

// Copies length bytes at offset into out; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t length, void *out)>;

// Finds the version note in an ELF image of size bytes. Every offset and size
// is checked against the image, so any bytes at all give a version or nothing.
std::optional<FileVersion> ReadVersionNote(const ReadAt &read, std::uint64_t size);

// "major.minor.release.build", each part in decimal.
std::string FormatFileVersion(const FileVersion &version);

// The file version of fileName (the system's bytes), empty when it has none
// or cannot be read.
QString GetFileVersionString(const std::string &fileName);
