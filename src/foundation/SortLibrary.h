// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

// Orders two elements of a sorted list: negative when a comes before b, 0
// when they are equal in the order, positive when a comes after b. Only the
// sign is used. T is the element type of the list, usually a shared pointer
// to the objects sorted.
template <class T> class Comparator
{
public:
    virtual ~Comparator() = default;
    virtual std::int32_t Compare(const T& a, const T& b) = 0;
    // Compares an element with a text; not used by the sort.
    virtual std::int32_t Compare(const T& a, const QString& s) = 0;
};

// In-place introsort of a random-access container (std::vector, QList):
// quicksort with a median-of-three pivot (a ninther above 41 elements) and a
// three-way partition, heap sort when the recursion gets too deep, and
// insertion sort for ranges of up to 11 elements. Not stable beyond 11
// elements. Elements are moved, never copied, except the pivot, which is
// copied once per partition (for shared pointers: the same object).
//
// An exception from the comparator passes through unchanged and leaves the
// container a permutation of what it was (partly sorted, nothing lost).
//
// Thread contract: runs on the caller's thread; nobody else may change the
// container or the comparator while it runs.
namespace SortLibrary {

using Index = std::ptrdiff_t;

template <class Container, class T = typename Container::value_type>
void InsertionSort(Container& a, Comparator<T>& comparator, Index first, Index last)
{
    for (Index k = first + 1; k <= last; ++k) {
        T x = std::move(a[k]);
        Index hole = k;
        try {
            while (hole > first && comparator.Compare(a[hole - 1], x) > 0) {
                a[hole] = std::move(a[hole - 1]);
                --hole;
            }
        } catch (...) {
            a[hole] = std::move(x);
            throw;
        }
        a[hole] = std::move(x);
    }
}

template <class Container, class T = typename Container::value_type>
void HeapSort(Container& a, Comparator<T>& comparator, Index first, Index last)
{
    using std::swap;
    if (last - first < 1)
        return;
    // Max-heap rooted at first: children of w are 2w - first + 1 and + 2.
    for (Index i = first + (last - first - 1) / 2; i >= first; --i) {
        Index w = i;
        while (true) {
            Index child = 2 * w - first + 1;
            if (child > last)
                break;
            if (child + 1 <= last && comparator.Compare(a[child], a[child + 1]) < 0)
                ++child;
            if (comparator.Compare(a[w], a[child]) >= 0)
                break;
            swap(a[w], a[child]);
            w = child;
        }
    }
    // The hole left at the root sinks to a leaf, then t rises into place.
    while (last >= first + 1) {
        T t = std::move(a[last]);
        a[last] = std::move(a[first]);
        --last;
        Index hole = first;
        try {
            for (Index left = 2 * hole - first + 1; left <= last; left = 2 * hole - first + 1) {
                Index child = left;
                if (left + 1 <= last && comparator.Compare(a[left], a[left + 1]) < 0)
                    child = left + 1;
                a[hole] = std::move(a[child]);
                hole = child;
            }
            while (hole > first) {
                const Index parent = first + (hole - first - 1) / 2;
                if (comparator.Compare(t, a[parent]) <= 0)
                    break;
                a[hole] = std::move(a[parent]);
                hole = parent;
            }
        } catch (...) {
            a[hole] = std::move(t);
            throw;
        }
        a[hole] = std::move(t);
    }
}

// The one of the three that lies between the other two.
template <class T> const T& MedianOf3(const T& a, const T& b, const T& c, Comparator<T>& comparator)
{
    if (comparator.Compare(a, b) < 0) {
        if (comparator.Compare(b, c) < 0)
            return b;
        return comparator.Compare(a, c) < 0 ? c : a;
    }
    if (comparator.Compare(b, c) < 0)
        return comparator.Compare(a, c) < 0 ? a : c;
    return b;
}

template <class Container, class T = typename Container::value_type>
void pIntroSort(Container& a, Comparator<T>& comparator, Index first, Index last, int depthLimit)
{
    using std::swap;
    if (last - first <= 10) {
        InsertionSort(a, comparator, first, last);
        return;
    }
    if (depthLimit <= 0) {
        HeapSort(a, comparator, first, last);
        return;
    }
    const T pivot = [&]() -> const T& {
        if (last - first <= 40)
            return MedianOf3(a[first], a[(first + last) / 2], a[last], comparator);
        const Index x = (last - first + 1) / 8;
        const T& m1 = MedianOf3(a[first], a[first + x], a[first + 2 * x], comparator);
        const T& m2 = MedianOf3(a[first + 3 * x], a[first + 4 * x], a[first + 5 * x], comparator);
        const T& m3 = MedianOf3(a[first + 6 * x], a[first + 7 * x], a[last], comparator);
        return MedianOf3(m1, m2, m3, comparator);
    }();

    // Three-way partition; elements equal to the pivot gather at both ends
    // (first..p and q..last) and are then swapped to the middle.
    Index i = first, e = last, p = first - 1, q = last + 1;
    while (true) {
        for (; i <= e; ++i) {
            const std::int32_t r = comparator.Compare(a[i], pivot);
            if (r > 0)
                break;
            if (r == 0 && ++p != i)
                swap(a[p], a[i]);
        }
        for (; e >= i; --e) {
            const std::int32_t r = comparator.Compare(pivot, a[e]);
            if (r > 0)
                break;
            if (r == 0 && --q != e)
                swap(a[e], a[q]);
        }
        if (i > e)
            break;
        swap(a[i], a[e]);
        ++i;
        --e;
    }
    Index m = i - 1;
    for (Index k = p; k >= first; --k, --m)
        swap(a[k], a[m]);
    Index n = i;
    for (Index k = q; k <= last; ++k, ++n)
        swap(a[k], a[n]);

    // The recursion is at most depthLimit + 1 levels deep: heap sort takes
    // over below that.
    pIntroSort(a, comparator, first, m, depthLimit - 1);
    pIntroSort(a, comparator, n, last, depthLimit - 1);
}

// Sorts positions first to last (inclusive) of the container; positions
// outside are not touched. The depth limit comes from the whole container's
// size. Throws std::out_of_range unless 0 <= first and last < size.
template <class Container, class T = typename Container::value_type>
void Sort(Container& a, Comparator<T>& comparator, Index first, Index last)
{
    const auto n = static_cast<Index>(a.size());
    if (n == 0 || last < first)
        return;
    if (first < 0 || last >= n)
        throw std::out_of_range("SortLibrary::Sort: range outside the list");
    const int depthLimit = static_cast<int>(2.0 * std::log(static_cast<double>(n)) / std::log(2.0));
    pIntroSort(a, comparator, first, last, depthLimit);
}

template <class Container, class T = typename Container::value_type>
void Sort(Container& a, Comparator<T>& comparator)
{
    Sort(a, comparator, 0, static_cast<Index>(a.size()) - 1);
}

} // namespace SortLibrary
