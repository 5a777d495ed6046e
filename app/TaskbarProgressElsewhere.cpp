#include "app/TaskbarProgress.h"

namespace {

// Other desktops have no progress on their task bars that every one of
// them shows; the window's attention request is what they get.
class NoTaskbarProgress final : public TaskbarProgress
{
public:
    void showFraction(std::uint64_t, std::uint64_t) override {}
    void showBusy() override {}
    void showError() override {}
    void clear() override {}
};

} // namespace

std::unique_ptr<TaskbarProgress> makeTaskbarProgress(std::uintptr_t)
{
    return std::make_unique<NoTaskbarProgress>();
}
