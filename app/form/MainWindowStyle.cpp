/*
 * Returns fixed Qt style sheet text whose # selectors match widgets by object name, so renaming a
 * widget in the form silently drops its rule.
 */
#include "app/form/MainWindowStyle.h"

QString backgroundStyleSheet()
{
    return QStringLiteral(
        "QWidget{font: 12pt \"微软雅黑\";}\n"
        "#commonBackgroundWidget{background-color: #0099ff;border-radius:4px;border: 2px solid #9b9fb9;}\n"
        "#centralWidget{background-color: #f2f3f5;}");
}

QString centralAreaStyleSheet()
{
    return QStringLiteral(
        "QPushButton{padding-left:2px;padding-right:2px;min-height:30px;background-color:#f3f3f4;"
        "border: 1px solid #b7b6b7;border-radius:2px;}\n"
        "QPushButton:hover{background-color:#d5d5d5;}");
}
