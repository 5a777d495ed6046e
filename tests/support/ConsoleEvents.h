#pragma once

// Windows only: the keyboard's Ctrl+C and Ctrl+Break on a console, for the
// tests that check which processes hear them.

// Gives the test a console of its own when it has none. False when the
// system gives none.
bool attachToAConsole();

// Sends Ctrl+C and then Ctrl+Break to every process on the test's console,
// as the keyboard does, with the test itself ignoring both. True when the
// test heard both itself, which shows that they were sent.
bool pressCtrlCAndCtrlBreak();
