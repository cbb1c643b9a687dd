// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class cColorDefRecord;
class QVcolor;

// The measurement set: the patches of one measured target in order, with one
// colour definition record shared by all of them.
//
// This is the part the colour classes need (the record, making patches,
// reading them back and finding one by device-value code); the measurement
// work completes the class with the file and JSON readers and writers, the
// row layout, instrument data, selections and target recognition.
class QVcolorList
{
public:
    QString name;
    // Made with the list and shared by every patch made through newColor.
    std::shared_ptr<cColorDefRecord> myCDR;

    QVcolorList();
    ~QVcolorList();
    QVcolorList(const QVcolorList&) = delete;
    QVcolorList& operator=(const QVcolorList&) = delete;

    // A patch that shares the list's record, with value objects of the
    // classes its spaces need, appended at the end.
    std::shared_ptr<QVcolor> newColor();
    // Index of the last patch; -1 for an empty list.
    int colorCount0() const { return static_cast<int>(m_colors.size()) - 1; }
    // The patch at a 0-based index, or nullptr outside the list.
    std::shared_ptr<QVcolor> colorN(int index) const;
    // The first patch whose device-value code (which: 0 source, 1 destination)
    // written as 12 hexadecimal digits equals `code` completed with "0" on the
    // right (letter case ignored); nullptr when none does.
    std::shared_ptr<QVcolor> selectByUPChex(int which, QStringView code) const;

private:
    std::vector<std::shared_ptr<QVcolor>> m_colors;
};
