// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/UPCcodes.h"

QVcolorList::QVcolorList() : myCDR(std::make_shared<cColorDefRecord>(this)) {}

QVcolorList::~QVcolorList()
{
    // Patches and clones may keep the record alive after the list is gone.
    if (myCDR && myCDR->myList == this)
        myCDR->myList = nullptr;
}

std::shared_ptr<QVcolor> QVcolorList::newColor()
{
    auto patch = std::make_shared<QVcolor>(*this);
    m_colors.push_back(patch);
    return patch;
}

std::shared_ptr<QVcolor> QVcolorList::colorN(int index) const
{
    if (index < 0 || index > colorCount0())
        return nullptr;
    return m_colors[static_cast<std::size_t>(index)];
}

std::shared_ptr<QVcolor> QVcolorList::selectByUPChex(int which, QStringView code) const
{
    const QString wanted = UPCcodes::cleanUPChex(code);
    for (const std::shared_ptr<QVcolor>& patch : m_colors)
        if (patch->asUPChex(which).compare(wanted, Qt::CaseInsensitive) == 0)
            return patch;
    return nullptr;
}
