// SPDX-License-Identifier: MIT

#include "base/AppTitle.h"

#include <cctype>

namespace korvane {

std::string ApplicationTitle(const std::string &exePath)
{
    const auto slash = exePath.rfind('/');
    std::string title = exePath.substr(slash == std::string::npos ? 0 : slash + 1);
    // Without a '.', find gives npos and substr keeps the whole name; a name that starts with '.'
    // gives an empty title.
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

} // namespace korvane
