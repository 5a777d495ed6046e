// Stands in for the Windows tools the packaging run starts. Tests copy this
// program under the tools' names; it behaves like the tool it is named after
// as far as the run can tell:
//   windeployqt*    leaves a deployed Qt library in its working folder
//   robocopy        copies the tree of its first argument into its second,
//                   exiting 1 ("files copied") as the real one does
//   repogen         makes the repository folder named by its last argument
//   binarycreator*  writes the installer file named by its last argument
//   archivegen*     takes "[-c N] [--] archive sources..." and writes the
//                   archive as a listing of what it would hold: one line per
//                   file, its path from the folder its source is in (as the
//                   real one names entries), a tab and its size, and one per
//                   empty folder, its path and a "/"; sorted. A source that
//                   is not there fails it as it fails the real one
//   git*            answers "describe" with the text of .git/describe in its
//                   working folder, or fails as outside a repository
//                   (stands in where no real git is installed)
// Every call is recorded in "<program>.calls" beside the program, one line
// per call: the working folder, then the arguments, separated by tabs.
// "<program>.mode" beside the program, when present, changes the behaviour:
//   exit N   do the work, then exit with code N
//   hang     print, then sleep until killed
//   sleep N  print, sleep N milliseconds, then do the work
//   until F  print, wait until the file F exists (a gate the test opens),
//            then do the work
//   crash    print, then abort
//   quiet    do the work without printing
//   reject O exit 1 without doing the work when the arguments hold O, as a
//            tool that does not know the option O does
//   family F print, start a helper of its own (POSIX), write "<own pid>
//            <helper's pid>" to the file F, then sleep until killed, the
//            helper too: a tool whose helper outlives it

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StandInProcess.h"

namespace fs = std::filesystem;

namespace {

// The name the tool is known by: on Windows every program file ends in
// ".exe"; robocopy, repogen and archivegen are known without it, as the
// run names the first two.
std::string toolName(const fs::path &program)
{
#ifdef _WIN32
    if (program.extension() == ".exe" && program.stem().extension().empty()) {
        const std::string stem = program.stem().string();
        if (stem == "robocopy" || stem == "repogen" || stem == "archivegen" || stem == "git")
            return stem;
    }
#endif
    return program.filename().string();
}

// Paths are recorded and printed in UTF-8 with forward slashes, as the tests
// and Qt write them, not in the Windows code page and separators.
std::string utf8(const fs::path &path)
{
    return path.generic_u8string();
}

std::string readMode(const fs::path &program)
{
    std::ifstream modeFile(fs::path(program) += ".mode");
    std::string mode;
    std::getline(modeFile, mode);
    return mode;
}

void recordCall(const fs::path &program, const std::vector<std::string> &arguments)
{
    // One write per call: copies that run at once append whole lines.
    std::string line = utf8(fs::current_path());
    for (const std::string &argument : arguments)
        line += '\t' + argument;
    line += '\n';
    appendWhole(fs::path(program) += ".calls", line);
}

void writeFile(const fs::path &path, const std::string &content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void listEntry(const fs::path &base, const fs::path &path, std::vector<std::string> &listing)
{
    const std::string name = utf8(path.lexically_relative(base));
    if (!fs::is_directory(fs::symlink_status(path))) {
        const auto bytes = fs::is_symlink(fs::symlink_status(path)) ? 0 : fs::file_size(path);
        listing.push_back(name + '\t' + std::to_string(bytes));
        return;
    }
    if (fs::is_empty(path)) {
        listing.push_back(name + '/');
        return;
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(path))
        listEntry(base, entry.path(), listing);
}

int makeArchive(const std::vector<std::string> &arguments)
{
    std::vector<std::string> positional;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (options && arguments[i] == "--") {
            options = false;
        } else if (options && (arguments[i] == "-c" || arguments[i] == "-f")) {
            ++i;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() < 2)
        return 1;
    std::vector<std::string> listing;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const fs::path source = fs::u8path(positional[i]);
        if (!fs::exists(fs::symlink_status(source))) {
            std::cout << ("Cannot read entry header: " + positional[i] + ": Cannot stat: No such file or directory.\n")
                      << std::flush;
            return 1;
        }
        const fs::path absolute = fs::absolute(source).lexically_normal();
        listEntry(absolute.parent_path(), absolute, listing);
    }
    std::sort(listing.begin(), listing.end());
    std::string text;
    for (const std::string &line : listing)
        text += line + '\n';
    writeFile(fs::u8path(positional[0]), text);
    return 0;
}

// Returns the exit code the real tool would give after doing its work.
int doWork(const std::string &name, const std::vector<std::string> &arguments)
{
    if (startsWith(name, "windeployqt")) {
        writeFile("Qt5Core.dll", "deployed Qt runtime\n");
        return 0;
    }
    if (name == "robocopy") {
        if (arguments.size() < 2 || !fs::is_directory(arguments[0]))
            return 16;  // robocopy's "serious error": nothing copied
        // Entry by entry: MinGW's fs::copy of a tree fails on the folders
        // it has just made.
        std::error_code error;
        const fs::path from(arguments[0]);
        const fs::path to(arguments[1]);
        fs::create_directories(to, error);
        for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::end(it);
             it.increment(error)) {
            const fs::path target = to / fs::relative(it->path(), from);
            if (it->is_directory())
                fs::create_directories(target, error);
            else
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
        }
        return error ? 16 : 1;
    }
    if (name == "repogen") {
        if (arguments.empty())
            return 1;
        writeFile(fs::path(arguments.back()) / "Updates.xml", "<Updates/>\n");
        return 0;
    }
    if (startsWith(name, "archivegen"))
        return makeArchive(arguments);
    if (startsWith(name, "binarycreator")) {
        if (arguments.empty())
            return 1;
        writeFile(arguments.back(), "installer\n");
        return 0;
    }
    if (startsWith(name, "git")) {
        std::ifstream described(".git/describe");
        std::string version;
        if (arguments.empty() || arguments[0] != "describe" || !std::getline(described, version)) {
            std::cerr << "fatal: not a git repository (or any of the parent directories): .git\n";
            return 128;
        }
        std::cout << version << '\n';
        return 0;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const fs::path program = ownPath(argv[0]);
    const std::string name = toolName(program);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    recordCall(program, arguments);

    const std::string mode = readMode(program);
    // git's standard output is the version, so the stand-in says nothing else.
    if (mode != "quiet" && !startsWith(name, "git")) {
        // One write per line: std::cerr flushes after every insertion, which
        // would hand the reader a line in arbitrary pieces.
        std::cout << (name + ": working in " + utf8(fs::current_path()) + '\n') << std::flush;
        std::cerr << (name + ": standing in for the real tool\n") << std::flush;
    }
    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (startsWith(mode, "family ")) {
#ifndef _WIN32
        const pid_t helper = ::fork();
        if (helper == 0) {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        // Whole or not at all, for a test that polls for it.
        const fs::path pidFile = fs::u8path(mode.substr(7));
        fs::path written = pidFile;
        written += ".part";
        std::ofstream(written) << ::getpid() << ' ' << helper << '\n';
        fs::rename(written, pidFile);
#endif
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "crash")
        crashLikeATool();
    if (startsWith(mode, "sleep ")) {
        std::istringstream milliseconds(mode.substr(6));
        int pause = 0;
        milliseconds >> pause;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (startsWith(mode, "until ")) {
        const fs::path gate = fs::u8path(mode.substr(6));
        std::error_code error;
        while (!fs::exists(gate, error))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (startsWith(mode, "reject ")) {
        const std::string option = mode.substr(7);
        for (const std::string &argument : arguments) {
            if (argument == option) {
                std::cout << ("Unknown option: " + option + '\n') << std::flush;
                return 1;
            }
        }
    }

    const int exitCode = doWork(name, arguments);
    if (startsWith(mode, "exit ")) {
        std::istringstream code(mode.substr(5));
        int forced = 0;
        code >> forced;
        return forced;
    }
    return exitCode;
}
