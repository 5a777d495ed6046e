/*
 * The constructor disables both buttons, and the destructor enables the package button however the
 * scope is left.
 */
#include "app/ActionButtonsLock.h"

#include <QPushButton>

ActionButtonsLock::ActionButtonsLock(QPushButton *packageButton, QPushButton *uploadButton)
    : m_packageButton(packageButton)
{
    m_packageButton->setEnabled(false);
    uploadButton->setEnabled(false);
}

ActionButtonsLock::~ActionButtonsLock()
{
    m_packageButton->setEnabled(true);
}
