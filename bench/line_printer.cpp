// A stand-in for a chatty tool: prints numbered 80-character lines.
//   bench_line_printer COUNT bulk  - everything in one write, as a tool with a
//                                    full output buffer does
//   bench_line_printer COUNT each  - one write per line, flushed at once, as a
//                                    tool that reports progress line by line

#include "BenchLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT bulk|each\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const bool eachLine = std::strcmp(argv[2], "each") == 0;

    if (eachLine) {
        for (int i = 0; i < count; ++i) {
            const std::string line = benchLine(i) + '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
        return 0;
    }

    std::string all;
    all.reserve(static_cast<std::size_t>(count) * 81);
    for (int i = 0; i < count; ++i) {
        all += benchLine(i);
        all += '\n';
    }
    std::fwrite(all.data(), 1, all.size(), stdout);
    return 0;
}
