// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SortLibrary.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Ascending integers, counting comparisons.
class CountingComparator final : public Comparator<int>
{
public:
    std::int32_t Compare(const int& a, const int& b) override
    {
        ++count;
        // Three-way result from two comparisons, so an equal pair counts once, and the tests'
        // exact comparison totals rely on that.
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Always reports equality; the comparison tests here go only through the int-to-int overload.
    std::int32_t Compare(const int&, const QString&) override { return 0; }
    // Total number of element comparisons made, read by the tests as the cost of a sort.
    long count = 0;
};

// Pairs a sort key with a tag that records the element's original index, so the order of equal
// keys can be checked after sorting.
struct Item
{
    int key;
    int tag;
};
using ItemRef = std::shared_ptr<Item>;

// Orders items by key; throws at the given comparison when asked to.
class ItemComparator final : public Comparator<ItemRef>
{
public:
    std::int32_t Compare(const ItemRef& a, const ItemRef& b) override
    {
        // The count is incremented before the test, so the first comparison is number 1; the
        // default of -1 can never match and the comparator then never throws.
        if (++count == throwAt)
            throw std::runtime_error("comparator failed");
        return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
    }
    std::int32_t Compare(const ItemRef&, const QString&) override { return 0; }
    long count = 0;
    // Set by a test to make the nth comparison throw std::runtime_error.
    long throwAt = -1;
};

enum class Pattern { Random, Equal, Sorted, Reversed, OrganPipe, FewValues };

// Builds n values of the given shape; the Random and FewValues cases draw from the shared
// generator, so successive calls differ.
std::vector<int> make(Pattern pattern, int n, std::mt19937& random)
{
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int x = 0;
        switch (pattern) {
        case Pattern::Random:
            x = static_cast<int>(random() % 1'000'000);
            break;
        case Pattern::Equal:
            x = 7;
            break;
        case Pattern::Sorted:
            x = i;
            break;
        case Pattern::Reversed:
            // Descends from n down to 1; n = 4 gives 4, 3, 2, 1.
            x = n - i;
            break;
        case Pattern::OrganPipe:
            // Rises to the middle and falls again; n = 5 gives 0, 1, 2, 1, 0.
            x = std::min(i, n - 1 - i);
            break;
        case Pattern::FewValues:
            // Only the values 0 to 3, so long runs of duplicates.
            x = static_cast<int>(random() % 4);
            break;
        }
        v[static_cast<std::size_t>(i)] = x;
    }
    return v;
}

double log2n(int n)
{
    // Returns 1 for n of 0 or 1, so the comparison bounds stay positive; n = 0 leaves only the
    // constant slack of 60.
    return n > 1 ? std::log2(static_cast<double>(n)) : 1.0;
}

// McIlroy's adversary ("A Killer Adversary for Quicksort", 1999): values are
// decided lazily so that every pivot turns out to be nearly the smallest
// element. A plain quicksort needs ~n^2/2 comparisons against it.
class Adversary final : public Comparator<int>
{
public:
    // Every index starts as gas with value n, above any value it can later be frozen to, since
    // frozen values count up from 0.
    explicit Adversary(int n) : m_value(static_cast<std::size_t>(n), n), m_gas(n) {}
    // The arguments are indices into m_value, so the sorted container must hold exactly 0 to n -
    // 1.
    std::int32_t Compare(const int& x, const int& y) override
    {
        ++count;
        // When two gas elements meet, one is frozen to the next smallest solid value; the other
        // one becomes the candidate, so the element the sort keeps comparing against stays gas.
        if (value(x) == m_gas && value(y) == m_gas)
            freeze(x == m_candidate ? x : y);
        if (value(x) == m_gas)
            m_candidate = x;
        else if (value(y) == m_gas)
            m_candidate = y;
        // Example with n = 3: Compare(0, 1) finds both at 3 and no candidate, so 1 is frozen to 0;
        // index 0 becomes the candidate and the call returns 1.
        return value(x) < value(y) ? -1 : (value(x) > value(y) ? 1 : 0);
    }
    std::int32_t Compare(const int&, const QString&) override { return 0; }
    int value(int x) const { return m_value[static_cast<std::size_t>(x)]; }
    long count = 0;

private:
    // Post-increment hands out 0, 1, 2 and so on, so each frozen element ranks above all earlier
    // ones and below every gas element.
    void freeze(int x) { m_value[static_cast<std::size_t>(x)] = m_solid++; }
    std::vector<int> m_value;
    int m_gas;
    int m_solid = 0;
    int m_candidate = -1;
};

} // namespace

TEST(SortLibrary, sortsEveryPatternAndSizeLikeStdSort)
{
    // Fixed seed, so every run sorts the same inputs.
    std::mt19937 random(20240601);
    for (Pattern pattern : {Pattern::Random, Pattern::Equal, Pattern::Sorted, Pattern::Reversed,
                            Pattern::OrganPipe, Pattern::FewValues}) {
        // The sizes sit on both sides of 11, 12, 41 and 42, the points where the comparison counts
        // in the next test change.
        for (int n : {0, 1, 2, 3, 10, 11, 12, 13, 40, 41, 42, 43, 100, 1000, 10000}) {
            SCOPED_TRACE(testing::Message() << "pattern " << static_cast<int>(pattern) << ", n " << n);
            std::vector<int> v = make(pattern, n, random);
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            CountingComparator comparator;
            SortLibrary::Sort(v, comparator);
            ASSERT_EQ(v, expected);
            // A generous n log n bound: for n = 1000 it is 3 * 1000 * 9.97, about 29,900, plus 60.
            EXPECT_LE(comparator.count, static_cast<long>(3.0 * n * log2n(n)) + 60);
        }
    }
    // QList works the same.
    QList<int> list{5, 3, 9, 1, 1, 0, 12, -4, 8, 8, 2, 7, 6, 11};
    CountingComparator comparator;
    SortLibrary::Sort(list, comparator);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

TEST(SortLibrary, comparisonCountsOfSmallAndEqualLists)
{
    // 0 or 1 element: nothing to compare.
    for (int n : {0, 1}) {
        std::vector<int> v(static_cast<std::size_t>(n), 3);
        CountingComparator comparator;
        SortLibrary::Sort(v, comparator);
        EXPECT_EQ(comparator.count, 0);
    }
    // All equal: one partition and done. The median of three equal elements
    // takes 2 comparisons, the ninther 4 x 2; then every element is compared
    // once with the pivot and both remaining ranges are empty.
    struct Case
    {
        int n;
        long comparisons;
    };
    // Worked totals: 12 elements take 14 comparisons and 42 take 50. These counts mean a single
    // median of three is used up to 41 elements and the ninther from 42 on.
    for (const Case c : {Case{12, 2 + 12}, Case{41, 2 + 41}, Case{42, 8 + 42}, Case{10000, 8 + 10000}}) {
        std::vector<int> v(static_cast<std::size_t>(c.n), 5);
        CountingComparator comparator;
        SortLibrary::Sort(v, comparator);
        EXPECT_EQ(comparator.count, c.comparisons) << c.n;
    }
    // Up to 11 elements insertion sort alone: sorted input costs n - 1.
    std::vector<int> sorted{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    CountingComparator comparator;
    SortLibrary::Sort(sorted, comparator);
    // Each element after the first is compared once with its predecessor and none moves: 11 - 1 =
    // 10.
    EXPECT_EQ(comparator.count, 10);
}

TEST(SortLibrary, elevenElementsKeepTheOrderOfEqualOnes)
{
    // Four 1s, three 2s and four 3s; the tag check then requires equal keys to keep ascending
    // original indices.
    const int keys[] = {3, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1};
    std::vector<ItemRef> items;
    for (int i = 0; i < 11; ++i)
        items.push_back(std::make_shared<Item>(Item{keys[i], i}));
    const std::vector<ItemRef> before = items;
    ItemComparator comparator;
    SortLibrary::Sort(items, comparator);
    for (std::size_t i = 1; i < items.size(); ++i) {
        ASSERT_LE(items[i - 1]->key, items[i]->key);
        if (items[i - 1]->key == items[i]->key) {
            EXPECT_LT(items[i - 1]->tag, items[i]->tag);
        }
    }
    // The same objects, moved rather than copied.
    EXPECT_TRUE(std::is_permutation(items.begin(), items.end(), before.begin()));
}

TEST(SortLibrary, depthLimitHoldsAgainstAnAdversary)
{
    for (int n : {100, 1000, 10000}) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<std::size_t>(i)] = i;
        Adversary adversary(n);
        SortLibrary::Sort(v, adversary);
        for (std::size_t i = 1; i < v.size(); ++i)
            ASSERT_LT(adversary.value(v[i - 1]), adversary.value(v[i])) << n;
        // Quadratic behaviour would need ~n^2/2; heap sort keeps it n log n.
        EXPECT_LT(adversary.count, static_cast<long>(6.0 * n * log2n(n))) << n;
    }
}

TEST(SortLibrary, heapSortAndRanges)
{
    std::mt19937 random(7);
    for (Pattern pattern :
         {Pattern::Random, Pattern::Equal, Pattern::Sorted, Pattern::Reversed, Pattern::OrganPipe}) {
        for (int n : {0, 1, 2, 3, 7, 8, 100, 1001}) {
            std::vector<int> v = make(pattern, n, random);
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            CountingComparator comparator;
            // The range bounds are inclusive; n = 0 passes 0 and -1, an empty range.
            SortLibrary::HeapSort(v, comparator, 0, n - 1);
            EXPECT_EQ(v, expected) << n;
            // Depth 0 goes to heap sort at once.
            v = make(pattern, n, random);
            expected = v;
            std::sort(expected.begin(), expected.end());
            // The last argument is the depth limit.
            SortLibrary::pIntroSort(v, comparator, 0, n - 1, 0);
            EXPECT_EQ(v, expected) << n;
        }
    }

    // A range leaves the rest alone.
    std::vector<int> v{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11};
    CountingComparator comparator;
    // Indices 2 to 15 inclusive hold 7 down to 0 and 20 down to 15, which become 0 to 7 and 15 to
    // 20; indices 0, 1 and 16 to 19 are untouched.
    SortLibrary::Sort(v, comparator, 2, 15);
    EXPECT_EQ(v, (std::vector<int>{9, 8, 0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18, 19, 20, 14, 13, 12, 11}));
    EXPECT_THROW(SortLibrary::Sort(v, comparator, -1, 3), std::out_of_range);
    // The last index is inclusive, so 20 equals the size and is out of range.
    EXPECT_THROW(SortLibrary::Sort(v, comparator, 0, 20), std::out_of_range);
}

TEST(SortLibrary, aFailingComparatorLosesNoElement)
{
    std::mt19937 random(99);
    for (int n : {11, 60, 2000}) {
        // For the larger thresholds a small list may finish before the comparator throws; then the
        // sort completes and only the permutation check matters.
        for (long throwAt : {1L, 5L, 40L, 300L, 5000L}) {
            std::vector<ItemRef> items;
            for (int i = 0; i < n; ++i)
                items.push_back(std::make_shared<Item>(Item{static_cast<int>(random() % 50), i}));
            const std::vector<ItemRef> before = items;
            ItemComparator comparator;
            comparator.throwAt = throwAt;
            try {
                SortLibrary::Sort(items, comparator);
            } catch (const std::runtime_error&) {
            }
            // Whether or not the sort was interrupted, the vector must still hold exactly the
            // original objects.
            EXPECT_TRUE(std::is_permutation(items.begin(), items.end(), before.begin()))
                << n << " " << throwAt;
            // The same on the heap sort path.
            ItemComparator heapComparator;
            heapComparator.throwAt = throwAt;
            try {
                // Runs on whatever order the first attempt left behind, with a fresh count, so the
                // throw again comes at comparison throwAt.
                SortLibrary::pIntroSort(items, heapComparator, 0, n - 1, 0);
            } catch (const std::runtime_error&) {
            }
            EXPECT_TRUE(std::is_permutation(items.begin(), items.end(), before.begin()))
                << n << " " << throwAt;
        }
    }
}
