#pragma once

// Kept free of Qt: the Windows implementation holds the only Windows calls
// of the tool runner.

#include <cstdint>
#include <memory>

// A tool and every process it starts, so that stopping the tool (the
// operator's stop, a time limit) leaves nothing of it running: a process
// group on POSIX, a job object on Windows.
class ProcessTree
{
public:
    ProcessTree();
    ~ProcessTree();
    ProcessTree(const ProcessTree &) = delete;
    ProcessTree &operator=(const ProcessTree &) = delete;

    // Runs in the child between fork and exec (POSIX; nothing elsewhere):
    // the tool leads a group of its own that its children join, and on
    // Linux it is killed when the process that started it dies.
    static void prepareChild();

    // Takes a tool that has just started, and what it starts from then on.
    void adopt(std::int64_t processId);

    // Ends the adopted tool and everything it started.
    void killAll();

    // Forgets the tool once it has ended by itself.
    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
