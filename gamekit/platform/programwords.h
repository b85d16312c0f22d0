#pragma once
// The program's words as both platforms get them: one string, each word ended by 0.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

inline std::vector<std::string> SplitWords(std::string_view all)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = std::min(all.find('\0', start), all.size());
        words.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

} // namespace Platform
