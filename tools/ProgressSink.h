#pragma once

#include <QtGlobal>

#include <functional>

class QString;

// Where a job's stages say how far they are. The stage names are for the
// operator; the amounts are what the stage counted before it began.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // A new stage, its size not known (a tool, or file work still counting):
    // the stage before it is over.
    virtual void beginStage(const QString &name) = 0;

    // The size of the stage under way, once counted; set once. Amounts done
    // before it count towards it. Safe from any thread.
    virtual void setStageTotal(qint64 total) = 0;

    // An amount of the stage done. Safe from any thread and cheap: a copy
    // calls it for every file and every piece of a large one.
    virtual void advance(qint64 amount) = 0;

    // advance, as the callback the file units take.
    std::function<void(qint64)> advancer()
    {
        return [this](qint64 amount) { advance(amount); };
    }
};

// For a unit run without anyone watching its progress.
class NoProgress final : public ProgressSink
{
public:
    void beginStage(const QString &) override {}
    void setStageTotal(qint64) override {}
    void advance(qint64) override {}
};
