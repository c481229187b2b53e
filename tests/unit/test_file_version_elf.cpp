// SPDX-License-Identifier: MIT
// How an ELF executable carries its version: a note that the About box reads.

#include "about/FileVersion.h"
#include "about/VersionNote_elf.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace korvane {

namespace {

template <class T>
void Put(std::string &image, std::size_t offset, const T &value)
{
    // Growth fills with zero bytes and a value inside the image overwrites in place, so one helper
    // both builds images and damages them.
    if (image.size() < offset + sizeof value)
        image.resize(offset + sizeof value);
    std::memcpy(&image[offset], &value, sizeof value);
}

// Copied out byte for byte by NoteBytes, so the members must keep this order and have no padding
// between them: 12 bytes of sizes and type, 8 of name, 8 of version, 28 in all.
struct Note
{
    // The name size counts the zero after the seven letters of Version, and 8 needs no padding
    // whether the segment is aligned to 4 or 8.
    std::uint32_t nameSize = 8, descSize = 8, type = 1;
    char name[8] = "Version";
    std::uint32_t ms = 0, ls = 0;
};

// A small ELF file whose one PT_NOTE segment holds notes.
template <class Ehdr, class Phdr>
std::string Elf(const std::string &notes, unsigned char elfClass, std::uint64_t align = 4)
{
    std::string image;
    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = elfClass;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(Phdr);
    // The PT_LOAD header comes first, so the reader has to step over a segment of another type to
    // reach the notes.
    header.e_phnum = 2;
    Put(image, 0, header);
    Phdr load{};
    load.p_type = PT_LOAD;
    Put(image, sizeof header, load);
    Phdr note{};
    note.p_type = PT_NOTE;
    // Must equal the image's length when the notes are appended below: 64 + 2 * 56 = 176 for the
    // 64-bit class.
    note.p_offset = sizeof header + 2 * sizeof(Phdr);
    note.p_filesz = notes.size();
    note.p_align = align;
    Put(image, sizeof header + sizeof(Phdr), note);
    return image + notes;
}

std::string Elf64(const std::string &notes)
{
    return Elf<Elf64_Ehdr, Elf64_Phdr>(notes, ELFCLASS64);
}

std::string NoteBytes(const Note &note)
{
    std::string bytes;
    Put(bytes, 0, note);
    return bytes;
}

std::string VersionOf(const std::string &image)
{
    const ReadAt read = [&image](std::uint64_t offset, std::size_t length, void *out) {
        // Compares by subtraction, because offset + length could wrap for the huge offsets that
        // the damage test plants and then pass as a small number.
        if (offset > image.size() || length > image.size() - offset)
            return false;
        std::memcpy(out, image.data() + offset, length);
        return true;
    };
    const auto version = ReadVersionNote(read, image.size());
    return version ? FormatFileVersion(*version) : "<none>";
}

Note VersionNote(std::uint32_t ms, std::uint32_t ls)
{
    Note note;
    note.ms = ms;
    note.ls = ls;
    return note;
}

} // namespace

TEST(FileVersion, PartsPrintInFullDecimal)
{
    EXPECT_EQ(VersionOf(Elf64(NoteBytes(VersionNote(0x00000000, 0x00010000)))), "0.0.1.0");
    // Each word holds two 16-bit parts, the high half first: 0x000A04D2 is 0x000A = 10 and 0x04D2
    // = 1234.
    EXPECT_EQ(VersionOf(Elf64(NoteBytes(VersionNote(0x000A04D2, 0xFFFF0009)))), "10.1234.65535.9");
    EXPECT_EQ(VersionOf(Elf<Elf32_Ehdr, Elf32_Phdr>(NoteBytes(VersionNote(0xFFFFFFFF, 0xFFFFFFFF)), ELFCLASS32)),
              "65535.65535.65535.65535");
}

TEST(FileVersion, NoteIsFoundAmongOthers)
{
    Note other = VersionNote(1, 1);
    // The name size stays 8, so all 8 bytes are replaced; the walk must reject this note by its
    // name although the type matches.
    std::memcpy(other.name, "GNU\0\0\0\0", 8);
    Note otherType = VersionNote(2, 2);
    // Here the name matches and only the type is wrong, so a reader that checks the name alone
    // would print 0.2.0.2.
    otherType.type = 3;
    const std::string notes = NoteBytes(other) + NoteBytes(otherType) + NoteBytes(VersionNote(0x00020003, 0x00040005));
    EXPECT_EQ(VersionOf(Elf64(notes)), "2.3.4.5");
    EXPECT_EQ(VersionOf(Elf64(NoteBytes(other) + NoteBytes(otherType))), "<none>");
}

TEST(FileVersion, NotesAreWalkedWithTheirSegmentsPadding)
{
    // A build-id note before the version: its name (4 bytes) and descriptor
    // (20 bytes) are padded to the segment's alignment, 4 or 8.
    for (const std::uint64_t align : {4u, 8u}) {
        std::string buildId;
        Put(buildId, 0, std::uint32_t(4));
        Put(buildId, 4, std::uint32_t(20));
        Put(buildId, 8, std::uint32_t(NT_GNU_BUILD_ID));
        // Sizes are rounded up to the alignment: at 8 the name grows from 4 to 8 bytes and the
        // descriptor from 20 to 24, at 4 neither grows. A walk that always padded to 4 would look
        // for the next note inside this one.
        buildId += std::string("GNU\0", 4) + std::string(align == 8 ? 4 : 0, '\0');
        buildId += std::string(20, '\x5A') + std::string(align == 8 ? 4 : 0, '\0');
        const std::string notes = buildId + NoteBytes(VersionNote(0x00020003, 0x00040005));
        EXPECT_EQ(VersionOf(Elf<Elf64_Ehdr, Elf64_Phdr>(notes, ELFCLASS64, align)), "2.3.4.5")
            << "aligned to " << align;
    }
}

TEST(FileVersion, DamagedFilesGiveNothing)
{
    const std::string good = Elf64(NoteBytes(VersionNote(1, 2)));
    // Tries each shorter length, from an empty file to one that lacks only the last byte of the
    // version, so a cut in any header or in the note is covered.
    for (std::size_t length = 0; length < good.size(); ++length)
        ASSERT_EQ(VersionOf(good.substr(0, length)), "<none>") << "cut at " << length;

    // The type of value decides how many bytes are overwritten, which is why the calls below cast
    // to the exact width of the field.
    auto damaged = [&good](std::size_t offset, auto value) {
        std::string image = good;
        Put(image, offset, value);
        return VersionOf(image);
    };
    const std::size_t note = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
    const std::size_t notePhdr = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);
    EXPECT_EQ(damaged(0, 'X'), "<none>");                                           // magic
    EXPECT_EQ(damaged(EI_DATA, char(ELFDATA2MSB)), "<none>");                       // byte order
    EXPECT_EQ(damaged(EI_CLASS, char(7)), "<none>");                                // class
    // This is 2^64 - 8: adding the 56 bytes of a program header would wrap to 48, an offset inside
    // the file.
    EXPECT_EQ(damaged(offsetof(Elf64_Ehdr, e_phoff), std::uint64_t(-8)), "<none>"); // wraps
    EXPECT_EQ(damaged(offsetof(Elf64_Ehdr, e_phnum), std::uint16_t(0xFFFF)), "<none>");
    // An entry of 12 bytes is too small to hold an Elf64_Phdr.
    EXPECT_EQ(damaged(offsetof(Elf64_Ehdr, e_phentsize), std::uint16_t(12)), "<none>");
    EXPECT_EQ(damaged(notePhdr + offsetof(Elf64_Phdr, p_offset), std::uint64_t(-1)), "<none>");
    EXPECT_EQ(damaged(notePhdr + offsetof(Elf64_Phdr, p_filesz), std::uint64_t(1) << 40), "<none>");
    EXPECT_EQ(damaged(note, std::uint32_t(0xFFFFFFFF)), "<none>");     // name size
    // Rounding this up to a multiple of 4 in 32 bits wraps to 0, so the size has to be checked
    // before it is padded.
    EXPECT_EQ(damaged(note + 4, std::uint32_t(0xFFFFFFFD)), "<none>"); // descriptor size
    // Four bytes would hold ms but not ls.
    EXPECT_EQ(damaged(note + 4, std::uint32_t(4)), "<none>");          // too short
}

TEST(FileVersion, FromFiles)
{
    QTemporaryDir dir;
    const auto native = [&dir](const char *name) { return QFile::encodeName(dir.filePath(name)).toStdString(); };
    const QString elf = dir.filePath(QStringLiteral("tool"));
    const std::string image = Elf64(NoteBytes(VersionNote(0x00070008, 0x00090000)));
    WriteAll(elf, QByteArray(image.data(), qsizetype(image.size())));
    EXPECT_EQ(GetFileVersionString(native("tool")), "7.8.9.0");

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    WriteAll(text, "just some text, not an executable\n");
    EXPECT_EQ(GetFileVersionString(native("notes.txt")), "");
    EXPECT_EQ(GetFileVersionString(native("missing")), "");
    EXPECT_EQ(GetFileVersionString(QFile::encodeName(dir.path()).toStdString()), "");
    EXPECT_EQ(GetFileVersionString("/bin/sh"), "") << "an executable without the note";

    // Each read closes what it opened, found or not.
    const auto descriptors = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    // The listing's own descriptor is counted here and again below, so it cancels out.
    const auto before = descriptors();
    for (const char *name : {"tool", "notes.txt", "missing"})
        (void)GetFileVersionString(native(name));
    EXPECT_EQ(descriptors(), before);
}

} // namespace korvane
