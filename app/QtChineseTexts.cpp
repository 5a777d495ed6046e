/*
 * Loads qtbase_zh_CN from the first of two folders that has it and installs it on the application.
 */
#include "app/QtChineseTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChineseTexts(QCoreApplication &application)
{
    // Whatever the system's language: every text of the tool is Chinese.
    auto *translator = new QTranslator(&application);
    const QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                              QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    // Its parent would delete it only along with the application, so a translator without texts
    // goes now.
    delete translator;
    return false;
}
