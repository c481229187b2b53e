// SPDX-License-Identifier: MIT

#pragma once

// The file version that an ELF executable carries: two 32-bit words in a note
// of owner "Version" and type 1, written at build time from the
// project's version number.

#include "about/FileVersion.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvane {

// Copies length bytes at offset into out; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t length, void *out)>;

// Finds the version note in an ELF image of size bytes. Every offset and size
// is checked against the image, so any bytes at all give a version or nothing.
std::optional<FileVersion> ReadVersionNote(const ReadAt &read, std::uint64_t size);

} // namespace korvane
