#pragma once

class QPushButton;

// Keeps the package and upload buttons disabled while a run or an upload is
// under way, so that neither can start inside the other's event processing.
// The package button comes back on leaving; the upload button is left to the
// work that ran (a run decides whether an upload may follow).
class ActionButtonsLock
{
public:
    ActionButtonsLock(QPushButton *packageButton, QPushButton *uploadButton);
    ~ActionButtonsLock();
    ActionButtonsLock(const ActionButtonsLock &) = delete;
    ActionButtonsLock &operator=(const ActionButtonsLock &) = delete;

private:
    QPushButton *const m_packageButton;
};
