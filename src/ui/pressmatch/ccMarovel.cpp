// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pressmatch/ccMarovel.h"

#include "session/cSessionDocCurve.h"
#include "ui/controls/QVpopupMenu.h"

#include <QLabel>

namespace {

// Rows of the number pop-ups: "70" at the top, "20" at the bottom.
constexpr int kHighest = 70;
// The number pop-up has one row per value from kHighest down to kLowest, 51 rows, so row =
// kHighest - number.
constexpr int kLowest = 20;
// Shown when no run is attached, and when a run's number is missing, unreadable or outside 20 ...
// 70; it sits on row 20.
constexpr int kDefaultNumber = 50;

// Indexed by channel, 0 Cyan to 3 Black, like the pop-up arrays; the names also build the object
// names and tool tips.
const char* const kChannelNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};
// The designer's names of the labels, line by line.
const char* const kLabelNames[4] = {"StaticText4", "StaticText3", "StaticText2", "StaticText1"};

// Removes one trailing "*" only: "C*" gives "C", and an unmarked text comes back unchanged.
QString stripMark(QString text)
{
    if (text.endsWith(u'*'))
        text.chop(1);
    return text;
}

} // namespace

ccMarovel::ccMarovel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccMarovel"));
    resize(233, 146);

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);

    m_title = new QLabel(QStringLiteral("Marovel Codes"), this);
    m_title->setObjectName(QStringLiteral("StaticText5"));
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setGeometry(16, 4, 200, 20);

    for (int ch = 0; ch < 4; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        // Rows are 28 pixels apart, with tops at 30, 58, 86 and 114 for Cyan to Black.
        const int top = 30 + ch * 28;
        auto* label = new QLabel(QString::fromLatin1(kChannelNames[ch]) + u':', this);
        label->setObjectName(QString::fromLatin1(kLabelNames[ch]));
        label->setFont(small);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(10, top, 62, 22);
        m_labels[c] = label;

        auto* alpha = new QVpopupMenu(this);
        alpha->setObjectName(QStringLiteral("popup%1Alpha").arg(QString::fromLatin1(kChannelNames[ch])));
        // Eight rows, "A" at row 0 to "H" at row 7, which is the range encodeAlpha accepts.
        for (int row = 0; row < 8; ++row)
            alpha->addItem(decodeAlpha(row));
        alpha->setGeometry(78, top, 58, 22);
        alpha->setToolTip(QStringLiteral("%1 series letter").arg(QString::fromLatin1(kChannelNames[ch])));
        m_alpha[c] = alpha;

        auto* numeric = new QVpopupMenu(this);
        numeric->setObjectName(QStringLiteral("popup%1Numeric").arg(QString::fromLatin1(kChannelNames[ch])));
        // Rows 0 ... 50 read 70 down to 20.
        for (int row = 0; row <= kHighest - kLowest; ++row)
            numeric->addItem(QString::number(decodeNumeric(row)));
        numeric->setMaxVisibleItems(16);
        numeric->setGeometry(142, top, 66, 22);
        numeric->setToolTip(
            QStringLiteral("%1 tone value at 50 %").arg(QString::fromLatin1(kChannelNames[ch])));
        m_numeric[c] = numeric;
    }
    // The designed selections, shown while no run is attached; nobody hears
    // of them.
    for (int ch = 0; ch < 4; ++ch) {
        alphaPopup(ch)->setListIndex(0, false);
        numericPopup(ch)->setListIndex(encodeNumeric(kDefaultNumber), false);
    }
    for (int ch = 0; ch < 4; ++ch) {
        // The first argument tells popupChanged which pop-up changed and which code line it writes
        // (0 letter, 1 number); ch is captured by value for each channel.
        connect(alphaPopup(ch), &QVpopupMenu::change, this, [this, ch] { popupChanged(0, ch); });
        connect(numericPopup(ch), &QVpopupMenu::change, this, [this, ch] { popupChanged(1, ch); });
    }
    // Letters of Black up to Cyan, then the numbers in the same order.
    QWidget* previous = nullptr;
    // previous carries over from the letter list to the number list, so the Cyan letter is
    // followed by the Black number.
    for (auto* list : {&m_alpha, &m_numeric}) {
        for (int ch = 3; ch >= 0; --ch) {
            QWidget* w = (*list)[static_cast<std::size_t>(ch)];
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
}

ccMarovel::~ccMarovel() = default;

void ccMarovel::setMySessDoc(const std::shared_ptr<cSessionDocCurve>& doc)
{
    // A null document is stored as well; setupPopups then returns at once and the pop-ups keep
    // what they show.
    m_doc = doc;
    setupPopups();
}

QString ccMarovel::decodeAlpha(int row)
{
    if (row < 0 || row > 7)
        return QString();
    return QString(QChar(u'A' + row));
}

int ccMarovel::encodeAlpha(const QString& letter)
{
    const QString l = letter.trimmed().toUpper();
    // The text is trimmed and upper-cased first, so " c " gives row 2; an empty, longer or
    // out-of-range text gives row 0, which is "A".
    if (l.size() != 1 || l.at(0) < u'A' || l.at(0) > u'H')
        return 0;
    return l.at(0).unicode() - u'A';
}

int ccMarovel::decodeNumeric(int row)
{
    return kHighest - row;
}

int ccMarovel::encodeNumeric(int number)
{
    // For example, 50 gives row 20 and 70 gives row 0, while 19 or 71 gives -1.
    if (number < kLowest || number > kHighest)
        return -1;
    return kHighest - number;
}

void ccMarovel::popupChanged(int row, int channel)
{
    // Without a run the pop-up keeps the user's new selection, but nothing is written.
    if (!m_doc)
        return;
    QVpopupMenu* popup = row == 0 ? alphaPopup(channel) : numericPopup(channel);
    const int selected = popup->currentIndex();
    if (selected < 0)
        return;
    // The code is rebuilt from the row rather than read from the item, so a "*" mark never reaches
    // the run.
    const QString text = row == 0 ? decodeAlpha(selected) : QString::number(decodeNumeric(selected));
    // When the run refuses the code, codesUpdated is not raised.
    if (!m_doc->setMarovelCode(row, channel, text))
        return;
    if (!holdUpdates)
        emit codesUpdated();
}

void ccMarovel::setupPopups()
{
    if (!m_doc)
        return;
    for (int ch = 0; ch < 4; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        alphaPopup(ch)->setListIndex(encodeAlpha(m_doc->marovelCodes[0][c]), false);
        // A run whose codes were never set (empty texts) gets A50 from its
        // first press-matching curves: that is what is shown.
        bool ok = false;
        // For example, " 45" gives row 25, while "abc" or "80" gives -1 and the default row 20
        // (50) is selected.
        const int number = m_doc->marovelCodes[1][c].trimmed().toInt(&ok);
        const int row = ok ? encodeNumeric(number) : -1;
        numericPopup(ch)->setListIndex(row >= 0 ? row : encodeNumeric(kDefaultNumber), false);
    }
    // Only a run that is not a source document has its selections marked.
    if (!m_doc->MV_isMarovelSource) {
        markPopupValues();
        return;
    }
    // Marks of a run shown before would say nothing about a source document.
    for (int ch = 0; ch < 4; ++ch)
        for (QVpopupMenu* popup : {alphaPopup(ch), numericPopup(ch)})
            for (int i = 0; i < popup->count(); ++i)
                if (popup->itemText(i).endsWith(u'*'))
                    popup->setItemText(i, stripMark(popup->itemText(i)));
}

void ccMarovel::markPopupValues()
{
    // Each item is rewritten only when it differs from its wanted text, so calling this again
    // changes nothing; after "C" is selected, "A*" becomes "A" and "C" becomes "C*".
    for (int ch = 0; ch < 4; ++ch) {
        for (QVpopupMenu* popup : {alphaPopup(ch), numericPopup(ch)}) {
            const int selected = popup->currentIndex();
            for (int i = 0; i < popup->count(); ++i) {
                const QString text = popup->itemText(i);
                const QString wanted = i == selected ? stripMark(text) + u'*' : stripMark(text);
                if (wanted != text)
                    popup->setItemText(i, wanted);
            }
        }
    }
}
