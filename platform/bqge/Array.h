/*
 * Wraps a std::vector behind signed 32-bit lengths and indices, treating a negative requested
 * length as zero.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

/// The geometry library's growable array: element storage with a signed 32-bit logical length.
template <class T> class BqArray {
public:
    BqArray() = default;
    explicit BqArray(std::int32_t length) : m_items(length > 0 ? length : 0) {}
    BqArray(std::initializer_list<T> items) : m_items(items) {}
    explicit BqArray(std::vector<T> items) : m_items(std::move(items)) {}

    std::int32_t length() const { return static_cast<std::int32_t>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // Growing value-initialises the new elements (zero for numbers) and shrinking destroys the
    // tail. Growth may move the storage, so pointers from asArrayPtr and iterators must be fetched
    // again afterwards.
    BqArray& setLogicalLength(std::int32_t length) {
        m_items.resize(length > 0 ? length : 0);
        return *this;
    }
    BqArray& removeAll() {
        m_items.clear();
        return *this;
    }
    // Returns the index of the new item: appending to an array of length 3 returns 3.
    std::int32_t append(const T& item) {
        m_items.push_back(item);
        return length() - 1;
    }

    // Unchecked: i must lie in [0, length()), and a negative i converts to a huge unsigned index.
    // at() throws std::out_of_range instead.
    const T& operator[](std::int32_t i) const { return m_items[i]; }
    T& operator[](std::int32_t i) { return m_items[i]; }
    const T& at(std::int32_t i) const { return m_items.at(i); }
    const T* asArrayPtr() const { return m_items.data(); }
    T* asArrayPtr() { return m_items.data(); }
    const T& first() const { return m_items.front(); }
    const T& last() const { return m_items.back(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }

    const std::vector<T>& vector() const { return m_items; }
    bool operator==(const BqArray&) const = default;

private:
    std::vector<T> m_items;
};
