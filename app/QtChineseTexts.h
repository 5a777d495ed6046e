#pragma once

class QCoreApplication;

// Qt's own texts in Chinese, like the rest of the window: the buttons of
// the question on closing (是/否 instead of Yes/No) and of the pickers.
// Taken from the translations folder beside the program, as the zip ships
// it, or else from Qt's own. False when neither has them: the window then
// shows Qt's English texts and works all the same.
bool installQtChineseTexts(QCoreApplication &application);
