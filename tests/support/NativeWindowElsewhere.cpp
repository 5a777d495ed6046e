/*
 * Does nothing on other systems, so the handle stays 0.
 */
#include "support/NativeWindow.h"

NativeWindow::NativeWindow() = default;

NativeWindow::~NativeWindow() = default;
