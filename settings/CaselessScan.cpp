#include "settings/CaselessScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

} // namespace

void ScanCaseless(std::string_view text, std::string_view lowers, const std::function<bool(std::size_t)> &visit)
{
    if (lowers.empty())
        return;
    const auto wanted = [&](char c) { return lowers.find(LowerCase(c)) != std::string_view::npos; };
    std::size_t at = 0;
    if (lowers.size() <= 4 && std::all_of(lowers.begin(), lowers.end(), IsLowerLetter)) {
        // A letter in upper case is its lower case without bit 5: with the
        // bit set in every byte, one compare per letter finds both cases.
        // Only letters turn into letters so, and a block with a hit is
        // looked at byte by byte.
        using Block = unsigned char __attribute__((vector_size(16)));
        Block want[4];
        for (std::size_t i = 0; i < 4; ++i)
            for (int b = 0; b < 16; ++b)
                want[i][b] = static_cast<unsigned char>(lowers[std::min(i, lowers.size() - 1)]);
        for (; at + 16 <= text.size(); at += 16) {
            Block block;
            std::memcpy(&block, text.data() + at, sizeof block);
            block |= 0x20;
            const Block hit = (block == want[0]) | (block == want[1]) | (block == want[2]) | (block == want[3]);
            std::uint64_t halves[2];
            std::memcpy(halves, &hit, sizeof halves);
            if (!(halves[0] | halves[1]))
                continue;
            for (std::size_t i = 0; i < 16; ++i)
                if (wanted(text[at + i]) && !visit(at + i))
                    return;
        }
    }
    for (; at < text.size(); ++at)
        if (wanted(text[at]) && !visit(at))
            return;
}
