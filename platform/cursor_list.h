// A list that carries a cursor (current element), as the program's lists do:
// adding inserts right after the cursor (at the front when it is on no
// element) and moves the cursor to the new element; selecting by index moves
// it there (to none when the index names no element); a walk resets it and
// advances it element by element.
//
// Elements never move once added, so addresses taken from the list stay valid
// until the element is removed.
//
// It sits in the platform, the lowest layer, although the platform itself
// keeps no such list: lists with a cursor are a convention of the runtime the
// program is written against, shared by the sprite layers and the button list
// alike, as the rounding of platform/rounding.h is. Each layer's header says
// where its own calls leave the cursor.
#pragma once

#include <list>

template <typename T>
struct CursorList {
  std::list<T> items;
  typename std::list<T>::iterator cursor = items.end();
};

// Inserts a default element after the cursor and moves the cursor to it.
template <typename T>
T& CursorInsert(CursorList<T>& list) {
  auto where = list.cursor == list.items.end() ? list.items.begin() : std::next(list.cursor);
  list.cursor = list.items.emplace(where);
  return *list.cursor;
}

// Puts the cursor on the element with that index; null (cursor on none) when absent.
template <typename T>
T* CursorSelect(CursorList<T>& list, int index) {
  list.cursor = list.items.end();
  if (index < 0) return nullptr;
  auto it = list.items.begin();
  for (int i = 0; i < index && it != list.items.end(); ++i) ++it;
  list.cursor = it;
  return it == list.items.end() ? nullptr : &*it;
}

// Resets the cursor to the first element; null when the list is empty.
template <typename T>
T* CursorFirst(CursorList<T>& list) {
  list.cursor = list.items.begin();
  return list.cursor == list.items.end() ? nullptr : &*list.cursor;
}

// Advances the cursor; null (cursor on none) past the last element.
template <typename T>
T* CursorNext(CursorList<T>& list) {
  if (list.cursor == list.items.end()) return nullptr;
  ++list.cursor;
  return list.cursor == list.items.end() ? nullptr : &*list.cursor;
}

// Number of elements.
template <typename T>
int CursorCount(const CursorList<T>& list) {
  return static_cast<int>(list.items.size());
}
