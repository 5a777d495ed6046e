// A program whose behaviour a test writes down, for tests of how tool
// processes are run and read. Tests copy it under any name; it follows the
// script in "<program>.script" beside it, one step per line:
//   out TEXT    writes TEXT to standard output (\n, \r, \t, \\ and octal
//               bytes \NNN escaped, for text in any code page)
//   err TEXT    the same on standard error
//   pwd         writes its working folder, with forward slashes, in the
//               encoding Windows tools print in (the ANSI code page there),
//               and a line break
//   args        writes its arguments, separated by spaces
//   sleep MS    waits
//   line        reads one line of standard input and writes it to standard
//               output (ending there, it is `head -1`)
//   touch PATH  creates an empty file
//   start NAME  starts the program NAME beside it (".exe" added on Windows)
//               and goes on without waiting for it, the way a tool leaves a
//               helper running
//   await PATH  waits until PATH exists, so that two copies can each wait
//               for the other: they finish only when run at once; after 30 s
//               it gives up and ends with code 124
//   lines N T   writes N lines "T 1" to "T N" as fast as it can, in writes
//               of a few KiB that end wherever they end, mostly inside a
//               line
//   exit N      ends with code N
//   crash       ends as a crashing tool does (on Windows: with the code of
//               an access violation)
// It is a real executable rather than a shell script so that the same tests
// run where no shell is.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "StandInProcess.h"

#ifndef _WIN32
#include <spawn.h>
extern char **environ;
#endif

namespace fs = std::filesystem;

namespace {

std::string unescaped(const std::string &text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        if (next >= '0' && next <= '7' && i + 2 < text.size()) {
            result += static_cast<char>(std::stoi(text.substr(i, 3), nullptr, 8));
            i += 2;
            continue;
        }
        result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return result;
}

std::string workingFolderText()
{
#ifdef _WIN32
    std::wstring folder = fs::current_path().wstring();
    for (wchar_t &c : folder) {
        if (c == L'\\')
            c = L'/';
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, text.data(), size, nullptr, nullptr);
    return text;
#else
    return fs::current_path().generic_u8string();
#endif
}

// Started without a wait and without pipes of its own: the helper lives on
// as long as nothing ends it.
void startBeside(const fs::path &self, const std::string &name)
{
    fs::path program = self.parent_path() / fs::u8path(name);
#ifdef _WIN32
    program += ".exe";
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &created)) {
        CloseHandle(created.hThread);
        CloseHandle(created.hProcess);
    }
#else
    const std::string path = program.string();
    char *const arguments[] = {const_cast<char *>(path.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ);
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    std::ifstream script(fs::path(ownPath(argv[0])) += ".script");
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t space = line.find(' ');
        const std::string step = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        // One write and a flush per step, so that a reader gets each piece whole.
        if (step == "out") {
            std::cout << unescaped(rest) << std::flush;
        } else if (step == "err") {
            std::cerr << unescaped(rest) << std::flush;
        } else if (step == "pwd") {
            std::cout << (workingFolderText() + '\n') << std::flush;
        } else if (step == "args") {
            std::string joined;
            for (int i = 1; i < argc; ++i)
                joined += (i > 1 ? " " : "") + std::string(argv[i]);
            std::cout << joined << std::flush;
        } else if (step == "line") {
            std::string input;
            std::getline(std::cin, input);
            std::cout << input << '\n' << std::flush;
        } else if (step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (step == "touch") {
            std::ofstream(fs::u8path(rest), std::ios::app);
        } else if (step == "start") {
            startBeside(ownPath(argv[0]), rest);
        } else if (step == "await") {
            for (int waited = 0; !fs::exists(fs::u8path(rest)); waited += 10) {
                if (waited >= 30000)
                    return 124;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (step == "lines") {
            const std::size_t gap = rest.find(' ');
            const long count = std::atol(rest.substr(0, gap).c_str());
            const std::string text = gap == std::string::npos ? std::string() : rest.substr(gap + 1);
            std::string all;
            for (long i = 1; i <= count; ++i)
                all += text + ' ' + std::to_string(i) + '\n';
            // An odd size, so that piece ends and line ends seldom meet.
            constexpr std::size_t piece = 4093;
            for (std::size_t at = 0; at < all.size(); at += piece)
                std::cout.write(all.data() + at, static_cast<std::streamsize>(std::min(piece, all.size() - at))) << std::flush;
        } else if (step == "exit") {
            return std::atoi(rest.c_str());
        } else if (step == "crash") {
            crashLikeATool();
        }
    }
    return 0;
}
