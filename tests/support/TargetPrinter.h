// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/SimulatedPress.h"

#include <QString>

#include <initializer_list>
#include <memory>

class QVcolorList;

// Prints calibration and profiling targets on the simulated press and writes
// them as measurement files, for the tests of the calculations.
//
// The targets are the program's own target definitions (device values in
// target order, read by the measurement reader). A print is a QVcolorList
// with the definition's names, sample ids and CMYK, and the L*a*b* that the
// press prints under the condition; patch i of a print draws noise number i,
// so a print is the same for the same target, condition and order.
//
//   auto sheet = TargetPrinter::print(PrintedTarget::P2P25, condition);
//   TargetPrinter::write(*sheet, path);            // Lab, as a measurement file
class TargetPrinter
{
public:
    // VL2052F: whatever definition of it is installed
    // (cSinglaneExtraction::userDefinitionFolders); none ships.
    enum class PrintedTarget { P2P25, P2P23, P2P51, IT874, VL2052F };
    // Row by row, as the definitions are written, or column by column (the
    // list holds the target column after column).
    enum class Order { Rows, Columns };
    enum class Values { Lab, XYZ };

    // nullptr only when the definition cannot be read.
    static std::shared_ptr<QVcolorList> print(PrintedTarget target, const PressCondition& condition = {},
                                              Order order = Order::Rows, bool spectra = false);
    // Several targets on one sheet, one after another (a combined data set).
    static std::shared_ptr<QVcolorList> printCombined(std::initializer_list<PrintedTarget> targets,
                                                      const PressCondition& condition = {},
                                                      bool spectra = false);
    // The patches of any list of device values (a control strip, say), in
    // its order, with its names and sample ids.
    static std::shared_ptr<QVcolorList> printPatches(const QVcolorList& layout, const PressCondition& condition = {});
    // Writes the print with the measurement writer: CMYK and Lab or XYZ, with
    // spectral data when asked for and the print has it.
    static bool write(QVcolorList& print, const QString& path, Values values = Values::Lab,
                      bool spectra = false, QString* error = nullptr);

    static const SimulatedPress& press() { return SimulatedPress::gracol2006(); }
};
