#pragma once

#include <cstdio>
#include <string>

// Line `index` of every console and streaming case: 80 characters, led by its
// number so that a lost or swapped line cannot pass the order check. Shared by
// the line printer (no Qt) and the benchmark that checks what arrived.
inline std::string benchLine(int index)
{
    constexpr int lineLength = 80;
    char number[16];
    std::snprintf(number, sizeof number, "%08d ", index);
    std::string line(number);
    static const char filler[] = "the quick brown fox jumps over the lazy dog 0123456789 ";
    for (std::size_t i = 0; line.size() < static_cast<std::size_t>(lineLength); ++i)
        line.push_back(filler[i % (sizeof filler - 1)]);
    return line;
}
