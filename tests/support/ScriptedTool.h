#pragma once

#include <QByteArray>
#include <QString>

// Installs the scripted tool program in folder under name (".exe" added on
// Windows, where programs need it) with the script it follows (see
// standin/scripted_tool.cpp). Returns the program's path, or an empty text
// when it could not be installed.
QString installScriptedTool(const QString &folder, const QString &name, const QByteArray &script);
