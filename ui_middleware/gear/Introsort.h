#pragma once
// Introsort: quicksort with a median-of-three pivot and unguarded partition
// while a range holds more than 16 elements, heap sort when the depth limit
// runs out, then one insertion pass over everything. Not stable.
#include <utility>

namespace VeskGear {

namespace Private {

constexpr long kInsertionThreshold = 16;

template <typename It, typename Less>
void UnguardedLinearInsert(It last, Less less) {
    auto value = std::move(*last);
    It next = last;
    --next;
    while (less(value, *next)) {
        *last = std::move(*next);
        last = next;
        --next;
    }
    *last = std::move(value);
}

template <typename It, typename Less>
void InsertionSort(It first, It last, Less less) {
    if (first == last) return;
    for (It i = first + 1; i != last; ++i) {
        if (less(*i, *first)) {
            // Smaller than the first: one shift to the front.
            auto value = std::move(*i);
            for (It j = i; j != first; --j) *j = std::move(*(j - 1));
            *first = std::move(value);
        } else {
            UnguardedLinearInsert(i, less);
        }
    }
}

template <typename It, typename Less>
void AdjustHeap(It first, long hole, long length, Less less) {
    auto value = std::move(first[hole]);
    const long top = hole;
    long child = hole;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (less(first[child], first[child - 1])) --child;
        first[hole] = std::move(first[child]);
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        first[hole] = std::move(first[child - 1]);
        hole = child - 1;
    }
    long parent = (hole - 1) / 2;
    while (hole > top && less(first[parent], value)) {
        first[hole] = std::move(first[parent]);
        hole = parent;
        parent = (hole - 1) / 2;
    }
    first[hole] = std::move(value);
}

// Make a heap, then pop repeatedly.
template <typename It, typename Less>
void HeapSort(It first, It last, Less less) {
    long length = last - first;
    if (length < 2) return;
    for (long parent = (length - 2) / 2;; --parent) {
        AdjustHeap(first, parent, length, less);
        if (parent == 0) break;
    }
    while (length > 1) {
        --length;
        std::swap(first[0], first[length]);
        AdjustHeap(first, 0, length, less);
    }
}

// Partition around pivot without bounds checks: the median of three keeps
// an element on each side that stops the scans.
template <typename It, typename T, typename Less>
It UnguardedPartition(It first, It last, const T& pivot, Less less) {
    for (;;) {
        while (less(*first, pivot)) ++first;
        --last;
        while (less(pivot, *last)) --last;
        if (!(first < last)) return first;
        std::swap(*first, *last);
        ++first;
    }
}

template <typename T, typename Less>
const T& Median(const T& a, const T& b, const T& c, Less less) {
    if (less(a, b)) {
        if (less(b, c)) return b;
        return less(a, c) ? c : a;
    }
    if (less(a, c)) return a;
    return less(b, c) ? c : b;
}

template <typename It, typename Less>
void IntrosortLoop(It first, It last, long depthLimit, Less less) {
    while (last - first > kInsertionThreshold) {
        if (depthLimit == 0) {
            HeapSort(first, last, less);
            return;
        }
        --depthLimit;
        auto pivot = Median(*first, *(first + (last - first) / 2), *(last - 1), less);
        It cut = UnguardedPartition(first, last, pivot, less);
        IntrosortLoop(cut, last, depthLimit, less);
        last = cut;
    }
}

template <typename It, typename Less>
void FinalInsertionSort(It first, It last, Less less) {
    if (last - first > kInsertionThreshold) {
        InsertionSort(first, first + kInsertionThreshold, less);
        for (It i = first + kInsertionThreshold; i != last; ++i) UnguardedLinearInsert(i, less);
    } else {
        InsertionSort(first, last, less);
    }
}

}  // namespace Private

// The full sort with the usual depth limit, 2 * floor(log2(count)).
template <typename It, typename Less>
void Sort(It first, It last, Less less) {
    long count = last - first;
    if (count < 2) return;
    long depth = 0;
    for (long n = count; n > 1; n >>= 1) ++depth;
    Private::IntrosortLoop(first, last, 2 * depth, less);
    Private::FinalInsertionSort(first, last, less);
}

}  // namespace VeskGear
