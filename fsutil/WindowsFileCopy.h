#pragma once

// Kept free of Qt: the file copy's only Windows calls.

#include <functional>
#include <string>

enum class WindowsCopyEnd { Copied, TargetExists, Failed, Stopped };

// Copies one file with the system's own copy (which a file share may carry
// out on the server), never over an existing target. stopRequested is asked
// as each piece arrives; a stopped or failed copy leaves no target behind.
WindowsCopyEnd copyFileWithoutReplacing(const std::wstring &source, const std::wstring &target,
                                        const std::function<bool()> &stopRequested);
