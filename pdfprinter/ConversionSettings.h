#pragma once
// The settings record of a conversion run: built by the conversion worker at the start of a run,
// read by the printer engine for every row, on the same worker thread. The one record in use is
// g_ConversionSettings (null until the first run); the next run replaces it.
#include <QString>
#include <QStringList>

#include <memory>

// Page sizes (nPaperSize).
enum ConversionPaperSize : int { PaperA4 = 0, PaperLetter = 1 };

struct ConversionSettings {
    QString pszCurrentItem;  // key of the row being converted (entry nCurrent of ppszItems)
    QStringList ppszItems;   // the run's keys, in the order of the list rows
    int nItems = 0;
    int nCurrent = 0;
    QString pszOutputFolder;  // destination, then the dated output sub-folder
    int nPaperSize = PaperA4;
    quint8 bEncrypt = 0;
    quint8 bAllowPrint = 0;
    quint8 bAllowCopy = 0;
    quint8 bAllowModify = 0;
    quint8 bAllowAnnotate = 0;
    QString pszOwnerPassword;  // the permission password
    QString pszUserPassword;   // the open password
};

extern std::unique_ptr<ConversionSettings> g_ConversionSettings;
