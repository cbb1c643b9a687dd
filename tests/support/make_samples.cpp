// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample measurement files shipped in samples/: prints of the
// simulated press, the same bytes on every run.
//
//   tonvale_make_samples <folder>
#include "measurement/QVcolorList.h"
#include "support/TargetPrinter.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

using Target = TargetPrinter::PrintedTarget;

bool save(const std::shared_ptr<QVcolorList>& sheet, const QDir& folder, const char* name,
          TargetPrinter::Values values = TargetPrinter::Values::Lab, bool spectra = false)
{
    QString error;
    if (!sheet ||
        !TargetPrinter::write(*sheet, folder.filePath(QString::fromLatin1(name)), values, spectra, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tonvale_make_samples <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return 1;

    // A press with more tone value increase than the reference (most in
    // black) and a warm (reddish-yellow) cast in its three-colour grays.
    PressCondition warm;
    warm.tvi = {5, 4, 4, 7};
    warm.castA = 1.0;
    warm.castB = 3.5;
    warm.noiseSigma = 0.15;
    warm.seed = 1;

    bool ok = save(TargetPrinter::print(Target::P2P25, warm), folder, "P2P25_highTVI_warmgray.txt");
    // Three sheets of the same run: the same press, different sheet-to-sheet noise.
    PressCondition sheet = warm;
    sheet.noiseSigma = 0.4;
    for (int n = 1; n <= 3; ++n) {
        sheet.seed = 100 + static_cast<std::uint64_t>(n);
        const QByteArray name = "P2P25_highTVI_warmgray_sheet" + QByteArray::number(n) + ".txt";
        ok = save(TargetPrinter::print(Target::P2P25, sheet), folder, name.constData()) && ok;
    }
    // The IT8.7/4 profiling target printed in the same run as the P2P25.
    ok = save(TargetPrinter::print(Target::IT874, warm), folder, "IT8.7-4_highTVI_warmgray.txt") && ok;
    // A press close to the reference, measured column by column with spectra.
    PressCondition nominal;
    nominal.noiseSigma = 0.1;
    nominal.seed = 23;
    ok = save(TargetPrinter::print(Target::P2P23, nominal, TargetPrinter::Order::Columns, true), folder,
              "P2P23_nominal_columns_spectral.txt", TargetPrinter::Values::XYZ, true) &&
         ok;
    // A P2P25 and an IT8.7/4 measured as one data set.
    ok = save(TargetPrinter::printCombined({Target::P2P25, Target::IT874}, warm), folder,
              "P2P25_with_IT8.7-4.txt") &&
         ok;
    return ok ? 0 : 1;
}
