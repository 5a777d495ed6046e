#pragma once

#include "ui_MainWindow.h"

// The window's widgets, layouts and spacer, in creation order, as
// MainWindow.ui lays them out: edit the form in Qt Designer. The object
// names are what the code and the tests find the widgets by. The record owns
// nothing: every widget belongs to the window's object tree.
//
// Creation order is the keyboard focus order, which is why le2 comes before
// le1 in the form although le1 sits above it.
class MainWindowForm : public Ui::MainWindow
{
};
