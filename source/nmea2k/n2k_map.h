// A small keyed collection for keys below DI_MAX (data ids, data types):
// the key indexes an array of nodes directly, and a list keeps the nodes in
// the order they were made, which is the order of iteration.
#pragma once

#include "source/base/types.h"
#include "source/common/n2k_data_id.h"

template <class K, class V>
class map {
 public:
  static constexpr U32 kKeys = (U32)DI_MAX;
  struct _mymap_base {
    K first;
    V second;
    _mymap_base* pNext;
  };
  class iterator {
   public:
    explicit iterator(_mymap_base* p) : m_p(p) {}
    _mymap_base& operator*() const { return *m_p; }
    _mymap_base* operator->() const { return m_p; }
    iterator& operator++() {
      m_p = m_p->pNext;
      return *this;
    }
    bool operator!=(const iterator& o) const { return m_p != o.m_p; }

   private:
    _mymap_base* m_p;
  };

  map() = default;
  map(const map&) = delete;
  map& operator=(const map&) = delete;
  ~map() { clear(); }

  // The value of a key, made (value-initialised, at the list's end) when the
  // key has none; null for a key outside the array.
  V* pInsert(K key) {
    if ((U32)key >= kKeys) return nullptr;
    if (pArray[(U32)key] == nullptr) {
      _mymap_base* node = new _mymap_base{key, V(), nullptr};
      if (pEnd != nullptr) pEnd->pNext = node;
      else pHead = node;
      pEnd = node;
      pArray[(U32)key] = node;
      ++count;
    }
    return &pArray[(U32)key]->second;
  }
  // The value of a key, or null when it has none.
  V* pFind(K key) const { return (U32)key < kKeys && pArray[(U32)key] != nullptr ? &pArray[(U32)key]->second : nullptr; }
  U32 size() const { return count; }
  void clear() {
    for (_mymap_base* p = pHead; p != nullptr;) {
      _mymap_base* next = p->pNext;
      delete p;
      p = next;
    }
    for (auto& slot : pArray) slot = nullptr;
    pHead = pEnd = nullptr;
    count = 0;
  }
  iterator begin() const { return iterator(pHead); }
  iterator end() const { return iterator(nullptr); }

 private:
  _mymap_base* pArray[kKeys] = {};
  _mymap_base* pHead = nullptr;
  _mymap_base* pEnd = nullptr;
  U32 count = 0;
};
