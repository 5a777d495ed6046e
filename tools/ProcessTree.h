#pragma once

// Kept free of Qt: the Windows implementation holds the only Windows calls
// of the tool runner.

#include <cstdint>
#include <memory>

// The system's record of a process it has just created (Windows'
// PROCESS_INFORMATION, which Qt passes around under this name).
struct _PROCESS_INFORMATION;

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

    // The flags a tool is created with besides the caller's (Windows; 0
    // elsewhere): a process group and a console of its own, so that the
    // operator's Ctrl+C or Ctrl+Break never reaches it and only the runner
    // ends it; and, when it is to be adopted, suspended, so that it cannot
    // start anything before it is in its job.
    static unsigned long creationFlags(bool toBeAdopted);

    // Lets a tool run that was created suspended but will not be adopted.
    static void resume(_PROCESS_INFORMATION *suspendedCreation);

    // Takes a tool that has just started, and what it starts from then on.
    // On Windows, given the record of a tool created suspended, it is put in
    // its job first and then let run, so that nothing it starts escapes.
    void adopt(std::int64_t processId, _PROCESS_INFORMATION *suspendedCreation = nullptr);

    // Ends the adopted tool and everything it started.
    void killAll();

    // Forgets the tool once it has ended by itself. On Windows whatever it
    // left running ends with it, as it would have on a stop.
    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
