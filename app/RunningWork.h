#pragma once

#include <QString>

class Cancellation;

// What the window is busy with, so that closing it can ask first and then
// stop the work cleanly instead of cutting every later wait short.
class RunningWork
{
public:
    enum class Kind { Packaging, Upload };

    // Marks the window busy with one piece of work for its own lifetime.
    class Scope
    {
    public:
        Scope(RunningWork &work, Kind kind, Cancellation &cancellation);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunningWork &m_work;
    };

    bool busy() const { return m_cancellation != nullptr; }

    // The question put to an operator who closes the window meanwhile.
    QString exitQuestion() const;

    // Stops the work; the window may close once it has unwound.
    void cancel();
    bool cancelRequested() const;

private:
    Kind m_kind = Kind::Packaging;
    Cancellation *m_cancellation = nullptr;
};
