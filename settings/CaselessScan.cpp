// SPDX-License-Identifier: MIT

#include "settings/CaselessScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace korvane {

namespace {

char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Every byte with bit 5 set: a letter in upper case becomes its lower case,
// and '[' becomes '{'. A block folded so needs one compare for each wanted
// byte, whatever its case; what else folds onto a wanted byte (a '{' for a
// '[') is passed over byte by byte.
constexpr unsigned char Fold = 0x20;

using Block = unsigned char __attribute__((vector_size(16)));

Block Filled(unsigned char c)
{
    Block block;
    std::memset(&block, c, sizeof block);
    return block;
}

Block Load(const char *data)
{
    Block block;
    std::memcpy(&block, data, sizeof block);
    return block;
}

bool Any(Block hits)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

#if defined(__x86_64__)
// Where the processor has AVX2: the first 128 bytes from at that may hold a
// wanted byte, or where the whole 128-byte steps end, 32 bytes at a time.
__attribute__((target("avx2"))) std::size_t SkipWithAvx2(const char *data, std::size_t size, std::size_t at,
                                                         const unsigned char (&folded)[4])
{
    using Wide = unsigned char __attribute__((vector_size(32)));
    Wide want[4];
    for (int i = 0; i < 4; ++i)
        std::memset(&want[i], folded[i], sizeof want[i]);
    for (; at + 128 <= size; at += 128) {
        Wide hits = {};
        for (std::size_t step = 0; step < 128; step += 32) {
            Wide block;
            std::memcpy(&block, data + at + step, sizeof block);
            block |= Fold;
            hits |= Wide((block == want[0]) | (block == want[1]) | (block == want[2]) | (block == want[3]));
        }
        std::uint64_t quarters[4];
        std::memcpy(quarters, &hits, sizeof quarters);
        if (quarters[0] | quarters[1] | quarters[2] | quarters[3])
            break;
    }
    return at;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The first sixteen-byte block from at that may hold a wanted byte, or
// where the whole blocks end. No call leaves the loops, so the wanted
// blocks stay in registers throughout.
std::size_t NextBlockWithHit(const char *data, std::size_t size, std::size_t at, const unsigned char (&folded)[4])
{
#if defined(__x86_64__)
    if (HasAvx2())
        at = SkipWithAvx2(data, size, at, folded);
#endif
    const Block w0 = Filled(folded[0]), w1 = Filled(folded[1]), w2 = Filled(folded[2]), w3 = Filled(folded[3]);
    const auto hits = [&](std::size_t offset) {
        const Block block = Load(data + offset) | Fold;
        return Block((block == w0) | (block == w1) | (block == w2) | (block == w3));
    };
    for (; at + 64 <= size; at += 64) {
        const Block a = hits(at), b = hits(at + 16), c = hits(at + 32), d = hits(at + 48);
        if (Any(a | b | c | d))
            return Any(a) ? at : Any(b) ? at + 16 : Any(c) ? at + 32 : at + 48;
    }
    for (; at + 16 <= size; at += 16)
        if (Any(hits(at)))
            return at;
    return at;
}

} // namespace

void ScanCaseless(std::string_view text, std::string_view lowers, const std::function<bool(std::size_t)> &visit)
{
    ScanCaseless(text, lowers, std::string_view(), visit);
}

void ScanCaseless(std::string_view text, std::string_view lowers, std::string_view exact,
                  const std::function<bool(std::size_t)> &visit)
{
    if (lowers.empty() && exact.empty())
        return;
    const auto wanted = [&](char c) {
        return lowers.find(LowerCase(c)) != std::string_view::npos || exact.find(c) != std::string_view::npos;
    };
    std::size_t at = 0;
    // Each wanted byte folded, once; unused places repeat one.
    std::string folds;
    for (const char c : std::string(lowers) + std::string(exact))
        if (const char folded = char(static_cast<unsigned char>(c) | Fold); folds.find(folded) == std::string::npos)
            folds += folded;
    if (folds.size() <= 4) {
        unsigned char folded[4];
        for (std::size_t i = 0; i < 4; ++i)
            folded[i] = static_cast<unsigned char>(folds[std::min(i, folds.size() - 1)]);
        while ((at = NextBlockWithHit(text.data(), text.size(), at, folded)) + 16 <= text.size()) {
            for (std::size_t i = at; i < at + 16; ++i)
                if (wanted(text[i]) && !visit(i))
                    return;
            at += 16;
        }
    }
    for (; at < text.size(); ++at)
        if (wanted(text[at]) && !visit(at))
            return;
}

} // namespace korvane
