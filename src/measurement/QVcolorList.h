// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/ObjectArena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class cColorDefRecord;
class cCurve;
class QVcolor;
class iSinglaneExtractChooser;
class LayoutPlaceIndex;
struct SharedListReading;
namespace MeasurementText {
struct Table;
}

// The 25 points of one gray-balance slice as a measured list holds them, in
// target order: a*, b*, C, M, Y (0..255) and CIE Y (0..1) each, and the
// slice's cyan level (0..255, channel 1 of the last patch).
struct cSlicePoints
{
    std::array<std::array<double, 6>, 25> points{};
    double cyan = 0.0;
};

// The values of a list's measurement text, copied from the list
// (QVcolorList::measurementTextCopy): the text is made from the copy alone,
// so it can be made on another thread while the list goes on changing.
class QVcolorListText
{
public:
    // The text QVcolorList::measurementText gives for the list as it was
    // copied; nothing, with the reason in *error, when it cannot be written.
    std::optional<QByteArray> text(QString* error = nullptr) const;

private:
    friend class QVcolorList;
    enum class Column : std::uint8_t { Value, Spectral, Text };
    QString m_error;               // not "": the list cannot be written, and why
    QString m_header;              // every line up to and including BEGIN_DATA
    QString m_valueMask;           // the mask of measured and device values
    std::vector<Column> m_columns; // after SampleID and SampleName
    QStringList m_ids;             // per patch, as written
    QStringList m_names;           // per patch, unquoted
    std::vector<double> m_numbers; // Value and Spectral cells, patch after patch
    QStringList m_texts;           // Text cells (L*C*h*, formatted), patch after patch
    qsizetype m_reserve = 0;
};

// The measurement set: the patches of one measured target in order, with one
// colour definition record shared by the list and its patches, the target's
// row layout and a few values other parts of the program keep on the list.
//
// Patches and the record are shared objects: several lists may hold the same
// patch, and a list's record may be taken over by another list. A list owns
// its storage, header lines and its two caches (the sixteen ramp curves and
// the index of patches by device-value code).
//
// Storage grows in steps of 100 slots; slots 0 to colorCount0() hold the
// patches, slots above are spare. Indexes outside 0 to colorCount0() give no
// patch rather than an error.
//
// Reading never leaves a half-filled list: a reader that fails leaves the list
// as it was and says why (a message to the user, or the text in *error).
//
// Thread contract: no lock. A list belongs to one thread at a time; the
// caches are built on first use, so even reads that build them (ramp curves,
// selection by code) must not run on two threads at once.
class QVcolorList
{
public:
    // --- properties ---------------------------------------------------------
    QString name = QStringLiteral("<untitled list>");
    std::shared_ptr<cColorDefRecord> myCDR;
    bool selected = true;        // included in its run's average
    double comp2Avg_avgDE = 0.0; // mean dE76 against the run's average
    double comp2Avg_maxDE = 0.0; // largest of those
    std::int32_t rowLength = 0;  // patches per printed row as the file gives it; 0 when unknown
    QString LGOROWLENGTH;        // a whole "LGOROWLENGTH" header line kept from the file
    bool monacoSource = false;   // read from one of the vendor dialects
    QStringList headerLines;     // further header lines the writer emits
    QString instrumentModel;
    QString instrumentSerialNum;
    std::int32_t savingPrecision = 2;  // decimals of the values the writer emits
    std::int32_t targetRowLength = 0;  // patches per row of the logical target layout
    bool targetRowsHorizontal = false; // true: the list holds the target column after column

    QVcolorList();
    // A list read from a measurement file; a file that cannot be read gives
    // an empty list, with the reason in the debug log only.
    explicit QVcolorList(const QString& path);
    virtual ~QVcolorList();
    QVcolorList(const QVcolorList&) = delete;
    QVcolorList& operator=(const QVcolorList&) = delete;

    // --- storage ---------------------------------------------------------------
    // Adds the patch after the last one; a null patch changes nothing.
    void append(std::shared_ptr<QVcolor> patch);
    // Room for `more` patches beyond the current ones, so that appending
    // them does not move the slots again and again.
    void reserveSlots(int more);
    // A new patch that shares the list's record (as it is now), appended.
    std::shared_ptr<QVcolor> newColor();
    // `count` such patches, appended; made together, for a list refilled
    // often (a run's average).
    void appendNewColors(int count);
    // The patch at a 0-based index, or nullptr outside 0 to colorCount0().
    std::shared_ptr<QVcolor> colorN(int index) const;
    // Index of the last patch; -1 for an empty list.
    int colorCount0() const { return m_count0; }
    // Slots of the storage, spare ones included.
    int slotCount() const { return static_cast<int>(m_slots.size()); }
    // Removes every patch, the ramp curves and the index by device code;
    // name, record, layout and header lines stay.
    void emptyList();
    void defineAsTarget(bool rowsHorizontal, int rowLength);

    // --- measurement text (reader and writer) ----------------------------------
    // Reads a measurement text file (CGATS / IT8 and the "Monaco Patches",
    // "PATCH_HEADER" / "PATCH_DATA" and "MSTX" dialects) in place of the
    // list's patches. Sends "Parsing color file" to the progress broadcaster.
    // On failure the list is unchanged and the reason goes to *error; telling
    // the user is the caller's part. Anything but a regular file (a pipe, a
    // device, a folder) is refused before it is opened.
    bool readFile(const QString& path, QString* error);
    // The same for text held in memory; `fileName` becomes the list's name.
    // Lists read together (a session's sets) pass what they share.
    bool readText(QByteArrayView text, const QString& fileName, QString* error = nullptr,
                  SharedListReading* shared = nullptr);
    // One line as the reader splits it: fields joined by single tabs.
    static QString Clean(QStringView line);
    // When any measured X, Y or Z of the list exceeds 1.2, every patch's XYZ
    // is divided by 100 (the whole list is on the 0..100 scale).
    void normalizeXYZifRequired();

    // Writes the list as measurement text through a safe save (the old file
    // stays when anything fails). Spaces are colour-space signatures ("CMYK",
    // "Lab ", "XYZ ", "LCH " or another device space) under which the device
    // and measured values are written; a side the list has no values for is
    // left out. Spectral data is written when asked for and every patch has
    // it. On success the list's name becomes the file's name. A failure goes
    // to *error. Choosing the file and telling the user are the caller's part.
    bool saveToDisk(const QString& path, bool includeSource, const QString& sourceSpace, bool includeDest,
                    const QString& destSpace, bool includeSpectral, QString* error);
    // The text saveToDisk writes; nothing (with the reason in *error) for an
    // empty list or a space that cannot be written.
    std::optional<QByteArray> measurementText(bool includeSource, const QString& sourceSpace,
                                              bool includeDest, const QString& destSpace,
                                              bool includeSpectral, QString* error = nullptr);
    // The values that text is made of, copied now; the text follows from
    // the copy alone (QVcolorListText::text), on any thread.
    QVcolorListText measurementTextCopy(bool includeSource, const QString& sourceSpace, bool includeDest,
                                        const QString& destSpace, bool includeSpectral);

    // --- JSON colour sets -----------------------------------------------------
    // Appends the patches of a JSON colour set (name, sample id, device space
    // of the first row, device values and XYZ). All or nothing: on failure
    // nothing is appended and the reason goes to *error. Shows no message.
    bool readFromJSON(QByteArrayView text, QString* error = nullptr);

    // --- P2P targets ------------------------------------------------------------
    // 275 or 300 patches, the first one C/M/Y 100 % and K 0.
    bool isP2P() const;
    // A P2P list with XYZ or L*a*b* values whose patches, laid out in rows
    // of 25 (column after column when the second patch is paper), are where
    // the calculation looks for them (p2pLayoutProblem): lays it out so.
    // False, and nothing changed, otherwise; p2pProblem() then says what was
    // out of place.
    bool setupP2P();
    // Why the list, as laid out now, does not carry the device values the
    // calculation takes by place: the C+M+Y solid first, the single-ink
    // tints rising to their solid and the two-ink overprints rising in
    // target rows 0 to 2, the black ramp rising to 100 % in row 3, the
    // C+M+Y gray ramp of G7 grays (M = Y, K 0, at the precision a chart
    // writes them) in row 4, and in each gray-balance slice row one cyan
    // level with K 0 and magenta and yellow on a grid of 5 x 5.
    // "" when it does. The tint, overprint and ramp levels are the target's
    // own: every P2P target with that structure reads by place.
    QString p2pLayoutProblem() const;
    // What is out of place when the list is read as a P2P target in its own
    // order, laid out as setupP2P lays one out (its first patch included):
    // the first patch where the calculation would take another; "" when
    // nothing is. The layout is left as it was.
    QString p2pProblemInOwnOrder();
    // What the last setupP2P found out of place; "" when it found nothing.
    const QString& p2pProblem() const { return m_p2pProblem; }
    // List index of target row and column (0-based); with no layout set, the
    // column alone. Not bounds-checked: colorN of the result may be nullptr.
    int indexFromTarget(int row, int column) const;
    // Looks for the P2P target in a list: the P2P part of a combined data
    // set (P2P target and a profiling target in one file), or a P2P target
    // in any row order, read more than once or at any precision. False only
    // when the user cancelled in the chooser; true with p2pList set to the
    // P2P part, or true with p2pList untouched when there is none. A list
    // that holds every patch of a P2P target definition is placed on it by
    // device values (extractUsingUPC), in every row order, its own included:
    // so one set of readings gives one list, with the layout's device
    // values, however it is written. One that holds no definition's patches
    // but whose sample ids number a P2P target's patches (275 or 300 whole
    // numbers, the readings of an id of one device code) and that reads by
    // place in their order (setupP2P) is taken in that order, every reading
    // of a device code counting once, as their mean, at each of its places.
    // The chooser is asked only when a profiling target was found as well;
    // without a chooser the P2P part is taken. A target definition of the
    // user's that cannot serve leaves its reason in *definitionProblem.
    // A sheet that fills a P2P layout but misses some of its places (a
    // mistyped device value, however many) is no target of its own levels:
    // it is taken in no order, *misfit names its readings that match no
    // place and the places left empty (cSinglaneExtraction::p2pMisfit), and
    // p2pList is set to the readings at the places they fill, with the
    // layout's device values and its ramps (misfitPart). Of
    // a sheet that fills every place, *strays names the readings that match
    // none and are left out. Of either, *disagreement names the places whose
    // readings disagree in colour (cSinglaneExtraction::p2pDisagreement).
    bool processSinglaneForP2P(std::shared_ptr<QVcolorList>& p2pList, iSinglaneExtractChooser* chooser,
                               QString* definitionProblem = nullptr, QString* misfit = nullptr,
                               QString* strays = nullptr, QString* disagreement = nullptr);

    // --- ramp curves and slices ---------------------------------------------------
    // One of the sixteen ramp curves (0 "kCyan" ... 15 "kGrayKBalB"), built
    // with the whole set on first request; nullptr outside 0..15.
    std::shared_ptr<cCurve> grayBalcurves(int index);
    // Has the ramp curves found by the patches' device values, as for a list
    // that is no P2P target, also when the count and first patch say P2P:
    // for a list whose P2P layout cannot be set up (CMY values only, a row
    // whose device values are not those of its place, say), where places
    // would address the wrong patches. False gives a P2P list its ramps by
    // place again.
    void takeRampsByDeviceValues(bool byDeviceValues = true);
    // Has the ramp curves read from the places of the P2P layout the list
    // was placed on, for a sheet placed on its layout that leaves some of
    // its places empty (cSinglaneExtraction::misfitPart): `steps` are the
    // device values of the layout's target rows 0 to 4 (the tints and
    // overprints, the black ramp and the C+M+Y gray ramp), 25 a row, row by
    // row. Each step is the patch of the list that carries its values; a
    // step no patch carries is left out of its ramp, and no other patch
    // takes its place. A ramp whose paper (its first step) is missing, and
    // the dot gains of an ink whose paper or solid is, stay empty. Empty
    // steps give the list's ramps by place or by device values again. Takes
    // precedence over takeRampsByDeviceValues.
    void takeRampsOfLayout(std::vector<std::array<double, 6>> steps);
    const std::vector<std::array<double, 6>>& layoutRampSteps() const { return m_layoutRampSteps; }
    static constexpr int kLayoutRampSteps = 5 * 25;
    // Says that the list's device values are a layout's own (a profiling
    // target found whole in it): exact, never a whole-percent writing of
    // finer values, so a near-neutral among them is no G7 gray.
    void takeDeviceValuesAsALayouts();
    // Why the ramp curves could not be made to fall steadily from paper to
    // solid (building them first); "" when they could.
    QString rampProblem();
    // The 25 patches of gray-balance slice "G1" ... "G7" (any letter case;
    // any other name is target row 0). Nothing when the layout is unset or
    // the row is not on the target (e.g. "G7" on 275 patches).
    std::optional<cSlicePoints> slicePoints(QStringView sliceName) const;
    // The slice as the gray-balance numerics hold it: Surface needs addPoint
    // (a*, b*, C, M, Y, CIE Y), the members cyan and averagedLvalue, and
    // avgLvalue(). nullptr where slicePoints gives nothing.
    template <class Surface> std::shared_ptr<Surface> selectSurface(QStringView sliceName) const
    {
        const std::optional<cSlicePoints> slice = slicePoints(sliceName);
        if (!slice)
            return nullptr;
        auto surface = std::make_shared<Surface>();
        for (const auto& p : slice->points)
            surface->addPoint(p[0], p[1], p[2], p[3], p[4], p[5]);
        surface->cyan = slice->cyan;
        surface->averagedLvalue = surface->avgLvalue();
        return surface;
    }

    // --- selection by device-value code ---------------------------------------------
    // Side 0: device values; side 1: destination values. Code texts are
    // completed with "0" on the right to 12 digits, blanks ignored, any case.
    std::shared_ptr<QVcolor> selectByUPC(int side, std::uint64_t code);
    std::shared_ptr<QVcolor> selectByUPChex(int side, QStringView code) const;
    // Patches with a bit in common with the include mask and none with the
    // exclude mask; mode "overprint" keeps those where two of channels 1 to 3
    // carry the same non-zero percentage, any other non-empty mode keeps none.
    // Sorted by code (list order among equal codes).
    std::vector<std::shared_ptr<QVcolor>> selectByUPChex(int side, QStringView includeMask,
                                                         QStringView excludeMask, QStringView mode) const;
    // A new list (sharing this list's record and name) with this list's
    // patches in the template's order, placed by their device values: a
    // reading belongs to the place it writes under a writing the sheet is
    // written in, else to the nearest place within the layout's tolerance
    // (LayoutPlaceIndex), whatever its 8-bit code or sample id. A patch near
    // no place, or equally near two, has no place. Every place of
    // the same device values stands for the mean of all their patches (with
    // the name and id of the n-th, or of the last), so that every reading
    // counts once whatever the row order, and carries the template's device
    // values, whatever precision the readings were written at. A place with
    // none is left out (the list is shorter than the template). nullptr for
    // a null template.
    std::shared_ptr<QVcolorList> extractUsingUPC(const QVcolorList* templateList);
    // What a placement left over: readings that belong to no place (list
    // indices) with the group each is likely for (-1 for none, and for all
    // when the placement leaves more than half of the groups empty;
    // LayoutPlaceIndex::likelyGroups), places that no reading fills
    // (template indices), and the groups whose readings disagree in colour
    // (below), with all their readings (list indices) and the largest
    // ∆E*ab between two of them.
    struct Placement
    {
        struct Disagreement
        {
            int group = -1;
            std::vector<int> readings;
            double spread = 0.0;
        };
        std::vector<int> unplaced;
        std::vector<int> likelyOfUnplaced;
        std::vector<Disagreement> disagreements;
        std::vector<int> emptyPlaces;
        int placedReadings = 0;
    };
    // Readings of one place disagree in colour when two of them lie more
    // than this ∆E*ab apart: sheets of one press run differ by a few units
    // at most on any patch (the three sample sheets: 2.7 at most, 1.1 at
    // the median), while their neighbouring black steps 5 % apart differ by
    // 2.6 to 5.8, and a typo that writes another patch's values carries that
    // patch's colour. A list without colour values has no disagreement.
    static constexpr double kDisagreeingColours = 3.5;
    // The same through an index of the layout made once. Every reading that
    // names a place is that place's and is averaged there, however many
    // readings the place or any other holds. A reading nearer
    // to a place of `rival` (the other target of a combined data set) than
    // to its own place is left to that target and counts as neither placed
    // nor unplaced. Readings marked in `others` (by list index) belong to
    // another target measured with the sheet: they fill the places they
    // find as any reading does (readings of equal values are one patch),
    // but do not decide the sheet's writings, and one that finds no place
    // is not this sheet's to name. Without makeList only *report is made
    // (nullptr).
    std::shared_ptr<QVcolorList> placedOn(const LayoutPlaceIndex& places,
                                          const LayoutPlaceIndex* rival = nullptr,
                                          Placement* report = nullptr, bool makeList = true,
                                          const std::vector<bool>* others = nullptr);
    // Works out the colour spreads of the places the list's readings fill
    // on every layout a sheet is placed on (cSinglaneExtraction), and keeps
    // them with the list, so that whoever takes the list later finds them
    // made: a reader calls it where it reads the file, off the window's
    // thread, before it hands the list on. The spreads kept are those of
    // the readings' colours as they are then; a place whose readings have
    // changed since has its spread worked out anew.
    void prepareColourSpreads();
    // Spreads worked out on the application's thread since the program
    // began: none where every reader prepared what it read.
    static int spreadsWorkedOutHere();
    // Takes the spreads `other` has worked out, and works out its own into
    // the same store: a list of the same readings (an RGB print as its inks)
    // finds them made.
    void shareColourSpreadsOf(QVcolorList& other);
    // Whether a device value as written (percent, or RGB levels) stands for
    // `value` of a chart that no layout places (a target of levels of its
    // own, checked in its own order) as charts write it: within a tenth (a value of three decimals
    // written to one, or a hair off), or, written at an 8-bit level to the
    // two decimals a writer rounds a level's percentage to, within half a
    // level (30 %, level 76.5, written "29.80" or "30.20"). A value off a
    // level stands for no other: 10 is not 10.2, though both code as 26.
    static bool sameWrittenValue(double written, double value, bool rgb = false);
    // Gives each patch of this P2P list (set up) the device values of the
    // same place of `placed` (set up, of the same count), when every patch
    // belongs to that place by the placement's rule; false, with nothing changed,
    // otherwise. A sheet in its own order so keeps its patches and takes the
    // layout's device values its placement by device values gives it.
    bool takeLayoutValuesOf(const QVcolorList& placed);
    // The three solids and three two-colour overprints that the list has.
    std::shared_ptr<QVcolorList> primariesSecondaries() const;
    // The list as a calculation takes it: the same patches in the same places
    // (name, record and layout kept), except that patches of one device
    // value (equal values as written: without a layout nothing tells a
    // reading at another precision from a patch of its own,
    // samePatchGroups) all stand for the mean of them (CIE values, and spectra and
    // densities where every one of them has them), so that a sheet with
    // repeated patches gives the same result in any row order. The list
    // itself is not changed; a patch alone of its value is its own.
    std::shared_ptr<QVcolorList> withRepeatsAveraged() const;
    // deltaE (metric `metric`) of the patch with the source device-value code
    // `code` in the first list against the one in the second; kMissingValue
    // when either list has no such patch. A short code names the first channels.
    static double compColorByUPC(const QVcolorList& first, const QVcolorList& second, QStringView code,
                                 QStringView metric);

private:
    // The list's patches by device-value code: (code, list index) sorted by
    // code, list order among equal codes. One block for the whole list.
    using CodeIndex = std::vector<std::pair<std::uint64_t, int>>;
    const CodeIndex& codeIndex(int side);
    // The entries of one code in the index (an empty range for none).
    static std::pair<CodeIndex::const_iterator, CodeIndex::const_iterator> codeRange(const CodeIndex& index,
                                                                                     std::uint64_t code);
    void forgetCaches();
    void selectGraybalCurves();
    void selectGraybalCurvesAdHock();
    // "kBlack" of a list that is no P2P target: the tone ramp of its paper
    // and black-only patches, from the list with its repeats averaged.
    void blackToneRamp(const QVcolorList& means, const std::shared_ptr<QVcolor>& paper);
    // The patches of a parsed measurement text in place of the list's own.
    void takeTable(const MeasurementText::Table& table, const QString& fileName,
                   SharedListReading* shared = nullptr);

    std::vector<std::shared_ptr<QVcolor>, LargePageAllocator<std::shared_ptr<QVcolor>>> m_slots;
    int m_count0 = -1;
    int m_nextAppendPoint = -1;
    std::vector<std::shared_ptr<cCurve>> m_curveSets;
    QString m_rampProblem;
    QString m_p2pProblem;
    bool m_rampsByDeviceValues = false;
    bool m_layoutDeviceValues = false;
    std::vector<std::array<double, 6>> m_layoutRampSteps;
    std::array<std::unique_ptr<CodeIndex>, 2> m_UPCdict; // per side, built on first use
    // The colour spreads of places worked out (placedOn), by the colours of
    // their readings; made on first use.
    struct ColourSpreads;
    std::shared_ptr<ColourSpreads> m_colourSpreads;
};
