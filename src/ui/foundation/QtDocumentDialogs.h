// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/DocumentDialogs.h"

#include <QPageLayout>
#include <QString>

class QDialog;
class QPrinter;

// The documents' dialogs as Qt windows: the save-before-close sheet
// (wDialogCloseSaving), QPageSetupDialog and QPrintDialog, each within the
// document's window when it has one.
//
// Page settings travel through the model as text: "pageSize=<id>" or
// "pagePoints=<width>,<height>", "orientation=<0|1>" and
// "marginsPoints=<left>,<top>,<right>,<bottom>", joined by ";".
class QtDocumentDialogs final : public DocumentDialogs
{
public:
    // Ask nothing: these are asked in turn only (below), and a caller that
    // must have the answer at once gets none ("": the document stays open;
    // false: nothing set up or printed).
    QString askSaveBeforeClose(QObject* window, const QString& documentName) override;
    void askSaveBeforeCloseInTurn(QObject* window, const QString& documentName,
                                  std::function<void(const QString& choice)> answered,
                                  std::function<bool()> stillMatters = {}) override;
    bool runPageSetup(QString& pageSettings, QObject* window) override;
    bool runPrint(const QString* pageSettings, QObject* window,
                  const std::function<void(QPainter*)>& printPage) override;
    // Each dialog in its turn, within `window` (it goes with the window);
    // the answer comes to `answered`.
    void runPageSetupInTurn(QObject* window, const QString& pageSettings,
                            std::function<void(bool accepted, const QString& pageSettings)> answered) override;
    void runPrintInTurn(QObject* window, const std::optional<QString>& pageSettings,
                        std::function<void(QPainter*)> printPage, std::function<void(bool printed)> answered) override;

    // Prints through `printer` as its print dialog left it. Printing to a
    // file makes the PDF through SafeFileWriter: a failure (a full disk)
    // keeps the file that was there and is told with the file's name and
    // the system's reason. False, after a message, when nothing was printed.
    static bool printOn(QPrinter& printer, const std::function<void(QPainter*)>& printPage);

    static QString pageSettingsText(const QPageLayout& layout);
    // The layout the text describes; parts that are missing or unreadable
    // keep the values of `defaults`.
    static QPageLayout pageLayoutFromText(const QString& text, const QPageLayout& defaults);
    // The layout a page-setup dialog shows (what it would give its printer
    // when accepted through exec, which alone hands it over on some
    // platforms); `fallback` where it shows none of its own.
    static QPageLayout pageLayoutShown(const QDialog& pageSetup, const QPageLayout& fallback);
};
