#pragma once

// Kept free of Qt: the file copy's only Windows calls.

#include <functional>
#include <string>

enum class WindowsCopyEnd { Copied, TargetExists, Failed, Stopped };

// Copies one file in pieces of a few MiB, never over an existing target, and
// keeps its read-only, hidden and system marks. stopRequested is asked
// between two pieces; a stopped or failed copy leaves no target behind.
// A failed copy, or one that found the target there, leaves the system's
// error code in systemError. piecesWritten, when given, hears the bytes of
// every piece once written.
WindowsCopyEnd copyFileWithoutReplacing(const std::wstring &source, const std::wstring &target,
                                        const std::function<bool()> &stopRequested, unsigned long &systemError,
                                        const std::function<void(unsigned long long)> &piecesWritten = {});
