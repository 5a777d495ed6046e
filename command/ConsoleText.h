#pragma once

// Kept free of Qt: the Windows implementation talks to the console itself.

#include <string>

// Writes one line of UTF-8 text and a line break to standard output (or
// standard error) at once. A Windows console is given the text as UTF-16,
// so that Chinese shows whatever its code page; anything else (a pipe, a
// file, a terminal elsewhere) receives the UTF-8 bytes.
//
// Once a write to a stream has failed (its reader is gone: a pager quit,
// `head` had its lines, a pipeline dropped the log), that stream is closed
// for the command: later lines to it are dropped, never retried, and the
// work goes on to its end.
void writeConsoleLine(const std::string &utf8, bool toStandardError = false);

// Whether standard error is a terminal (on Windows a console), where one
// self-updating line can show how far the work is. A pipe or a file is not.
bool standardErrorIsTerminal();

// Columns of that terminal; 0 when it does not say.
int terminalColumns();

// Shows the text as the one status line on standard error, in place of the
// one before, without a line break; an empty text removes it, leaving the
// cursor at the start of an empty line, so that the next line of standard
// output reads as if it had never been there. Only for a terminal.
void showStatusLine(const std::string &utf8);

// From here on a reader that goes away neither ends nor stops the process:
// on POSIX the signal a write into a closed pipe raises (SIGPIPE) is
// ignored, and the write fails instead.
void keepRunningWhenOutputCloses();
