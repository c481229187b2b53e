// SPDX-License-Identifier: MIT

#include "about/VersionNote_elf.h"

#include <elf.h>

#include <cstring>
#include <vector>

namespace korvane {

namespace {

// Finds a file version inside an ELF image by reading its headers and note segments instead of the
// whole file. ReadVersionNote checks the identification bytes and picks the 32-bit or 64-bit
// layout, ProgramHeaders turns that layout's table into one common form, and FindInNotes searches
// each loaded note segment. The first match ends the search. A bad header or table gives nothing
// at once, while an unusable segment is skipped.
constexpr char NoteOwner[] = "Version"; // with its NUL: 8 bytes
constexpr std::uint32_t NoteTypeFileVersion = 1;
constexpr std::uint16_t MaxProgramHeaders = 1024;
// Bounds the buffer allocated for one segment, since the size comes from the file.
constexpr std::uint64_t MaxNoteSegment = 1 << 20;

// Both ELF classes, seen through one set of fields.
struct ProgramHeader
{
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t align;
};

// Subtracts rather than adds, as offset + length could wrap around. With size 100, offset 90 and
// length 20, the test is 20 <= 10 and fails.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

template <class Ehdr, class Phdr>
std::optional<std::vector<ProgramHeader>> ProgramHeaders(const ReadAt &read, std::uint64_t size)
{
    Ehdr header;
    if (!Fits(0, sizeof header, size) || !read(0, sizeof header, &header))
        return std::nullopt;
    // The loop below steps by sizeof(Phdr), so a table with any other entry size would be misread.
    if (header.e_phentsize != sizeof(Phdr) || header.e_phnum > MaxProgramHeaders)
        return std::nullopt;
    if (!Fits(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(Phdr), size))
        return std::nullopt;

    std::vector<ProgramHeader> headers;
    for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
        Phdr phdr;
        if (!read(header.e_phoff + std::uint64_t(i) * sizeof phdr, sizeof phdr, &phdr))
            return std::nullopt;
        headers.push_back({phdr.p_type, phdr.p_offset, phdr.p_filesz, phdr.p_align});
    }
    return headers;
}

// Rounds length up to a multiple of align, which must not be zero: 5 with align 4 gives 8 / 4 * 4
// = 8.
std::uint64_t Padded(std::uint64_t length, std::uint64_t align)
{
    return (length + align - 1) / align * align;
}

// Walks the notes of one PT_NOTE segment.
std::optional<FileVersion> FindInNotes(const std::vector<unsigned char> &notes, std::uint64_t align)
{
    std::uint64_t at = 0;
    // at never passes the end of notes, so this subtraction cannot wrap.
    while (notes.size() - at >= 12) {
        std::uint32_t field[3]; // name size, descriptor size, type
        std::memcpy(field, notes.data() + at, sizeof field);
        at += sizeof field;
        const std::uint64_t name = Padded(field[0], align);
        const std::uint64_t desc = Padded(field[1], align);
        if (name > notes.size() - at || desc > notes.size() - at - name)
            return std::nullopt;
        // The name is compared last, once its size is known to be 8 and those bytes are known to
        // be present.
        if (field[0] == sizeof NoteOwner && field[2] == NoteTypeFileVersion && field[1] == sizeof(FileVersion)
            && std::memcmp(notes.data() + at, NoteOwner, sizeof NoteOwner) == 0) {
            FileVersion version;
            std::memcpy(&version, notes.data() + at + name, sizeof version);
            return version;
        }
        at += name + desc;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> ReadVersionNote(const ReadAt &read, std::uint64_t size)
{
    unsigned char ident[EI_NIDENT];
    if (!Fits(0, sizeof ident, size) || !read(0, sizeof ident, ident))
        return std::nullopt;
    // Fields are copied without swapping bytes, so big-endian files are refused.
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;

    // Stays empty for a class that is neither 32-bit nor 64-bit.
    std::optional<std::vector<ProgramHeader>> headers;
    if (ident[EI_CLASS] == ELFCLASS64)
        headers = ProgramHeaders<Elf64_Ehdr, Elf64_Phdr>(read, size);
    else if (ident[EI_CLASS] == ELFCLASS32)
        headers = ProgramHeaders<Elf32_Ehdr, Elf32_Phdr>(read, size);
    if (!headers)
        return std::nullopt;

    for (const ProgramHeader &segment : *headers) {
        if (segment.type != PT_NOTE || segment.size == 0 || segment.size > MaxNoteSegment
            || !Fits(segment.offset, segment.size, size))
            continue;
        std::vector<unsigned char> notes(segment.size);
        if (!read(segment.offset, notes.size(), notes.data()))
            continue;
        // Notes in a segment aligned to 8 are padded to 8, all others to 4.
        if (auto version = FindInNotes(notes, segment.align == 8 ? 8 : 4))
            return version;
    }
    return std::nullopt;
}

} // namespace korvane
