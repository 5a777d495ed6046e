#pragma once

class QAbstractButton;
class QWidget;

// Waits until the work the window started has finished: no job of the
// window is running any more.
void waitForWindowWork(QWidget &window);

// Clicks the button as an operator does, then waits for the work it started.
void clickAndWait(QAbstractButton *button);
