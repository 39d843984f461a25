#pragma once
// Persistent arrays: a one-dimensional array and a jagged two-dimensional array (rows may differ in
// length) bound to one preference key each. A stored array shorter than the default is extended with
// the default's elements and written back; every change writes the whole array through.

#include <string>
#include <vector>

#include "sdk/data/data_manipulation.h"

namespace sdk {

template <class T>
class BrixDataArray : public DataManipulation {
  static_assert(kIsElement<T>, "not an element type of a persistent value");

 public:
  /// Loads the stored array of `propertyName` (on a first run: `defaultValue` itself, registered in
  /// the cache and not written until the first change) and extends it to the default's length.
  BrixDataArray(std::vector<T> defaultValue, const std::string& propertyName)
      : _key(GetName(propertyName)), _type(ElementTypeOf<T>()) {
    const auto defaults = std::make_shared<std::vector<T>>(std::move(defaultValue));
    _dataArray = GetData(_key, defaults);
    if (_dataArray->size() >= defaults->size()) return;  // a longer stored array stays whole
    auto extended = std::make_shared<std::vector<T>>(*defaults);
    for (size_t i = 0; i < _dataArray->size(); ++i) (*extended)[i] = static_cast<T>((*_dataArray)[i]);
    _dataArray = std::move(extended);
    SaveIt(_dataArray);
  }

  /// The current array itself, not a copy: a change in place is seen by every holder of it (and is
  /// written at the next save).
  std::vector<T>& Value() { return *_dataArray; }
  const std::vector<T>& Value() const { return *_dataArray; }
  /// Takes a copy of `value` and saves it.
  void Value(const std::vector<T>& value) {
    _dataArray = std::make_shared<std::vector<T>>(value);
    SaveIt(_dataArray);
  }

  /// Element `i`; `IndexError` outside the array.
  T Item(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= _dataArray->size()) ThrowIndex(i);
    return (*_dataArray)[static_cast<size_t>(i)];
  }
  T operator[](int i) const { return Item(i); }
  /// Replaces element `i` and saves; an index at or beyond the length appends `value` as the new
  /// last element, whatever the index. `IndexError` for a negative index.
  void Item(int i, T value) {
    if (i < 0) ThrowIndex(i);
    if (static_cast<size_t>(i) >= _dataArray->size()) {
      Add(std::move(value));
      return;
    }
    (*_dataArray)[static_cast<size_t>(i)] = std::move(value);
    SaveIt(_dataArray);
  }

  /// A new array one longer, ending with `value`, becomes the current array and is saved.
  void Add(T value) {
    auto longer = std::make_shared<std::vector<T>>();
    longer->reserve(_dataArray->size() + 1);
    longer->assign(_dataArray->begin(), _dataArray->end());
    longer->push_back(std::move(value));
    _dataArray = std::move(longer);
    SaveIt(_dataArray);
  }

  explicit operator std::vector<T>&() { return *_dataArray; }

  ElementType Type() const { return _type; }
  const std::string& Key() const { return _key; }
  /// The array object as the cache shares it.
  const SharedArray<T>& Shared() const { return _dataArray; }

 private:
  void SaveIt(const SharedArray<T>& value) { Save(_key, value, false); }
  [[noreturn]] void ThrowIndex(int i) const {
    throw IndexError("Index " + std::to_string(i) + " is outside the " + std::to_string(_dataArray->size()) +
                     " elements of key \"" + _key + "\"");
  }

  SharedArray<T> _dataArray;
  std::string _key;
  ElementType _type;
};

template <class T>
class BrixDataArray2D : public DataManipulation {
  static_assert(kIsElement<T>, "not an element type of a persistent value");

 public:
  using Rows = std::vector<std::vector<T>>;

  /// Loads the stored rows of `propertyName` (on a first run: `defaultValue` itself). When some row
  /// or element of the default is missing from them, the result takes exactly the default's shape,
  /// filled from the stored elements first, and is written back; otherwise the stored rows stay as
  /// they are.
  BrixDataArray2D(Rows defaultValue, const std::string& propertyName)
      : _key(GetName(propertyName)), _type(ElementTypeOf<T>()) {
    const auto defaults = std::make_shared<Rows>(std::move(defaultValue));
    _dataArray2D = GetData(_key, defaults);
    if (defaults->empty()) return;
    const Rows& loaded = *_dataArray2D;
    auto result = std::make_shared<Rows>(defaults->size());
    bool extended = false;
    for (size_t i = 0; i < defaults->size(); ++i) {
      const std::vector<T>& defaultRow = (*defaults)[i];
      if (i >= loaded.size()) {
        (*result)[i] = defaultRow;
        extended = true;
        continue;
      }
      std::vector<T>& row = (*result)[i];
      row.resize(defaultRow.size());
      for (size_t j = 0; j < defaultRow.size(); ++j) {
        if (j < loaded[i].size()) {
          row[j] = static_cast<T>(loaded[i][j]);
        } else {
          row[j] = static_cast<T>(defaultRow[j]);
          extended = true;
        }
      }
    }
    if (!extended) return;
    _dataArray2D = std::move(result);
    SaveIt(_dataArray2D);
  }

  /// The current rows themselves, not a copy.
  Rows& Value() { return *_dataArray2D; }
  const Rows& Value() const { return *_dataArray2D; }
  /// Takes a copy of `value` and saves it.
  void Value(const Rows& value) {
    _dataArray2D = std::make_shared<Rows>(value);
    SaveIt(_dataArray2D);
  }

  /// Row `i` itself; `IndexError` outside.
  std::vector<T>& Item(int i) { return (*_dataArray2D)[RowIndex(i)]; }
  const std::vector<T>& Item(int i) const { return (*_dataArray2D)[RowIndex(i)]; }
  /// Replaces row `i` and saves; `IndexError` outside (rows are never appended).
  void Item(int i, std::vector<T> row) {
    (*_dataArray2D)[RowIndex(i)] = std::move(row);
    SaveIt(_dataArray2D);
  }
  /// Element `j` of row `i`; `IndexError` outside.
  T Item(int i, int j) const {
    const std::vector<T>& row = (*_dataArray2D)[RowIndex(i)];
    return row[ElementIndex(row, i, j)];
  }
  /// Replaces element `j` of row `i` and saves; `IndexError` outside.
  void Item(int i, int j, T value) {
    std::vector<T>& row = (*_dataArray2D)[RowIndex(i)];
    row[ElementIndex(row, i, j)] = std::move(value);
    SaveIt(_dataArray2D);
  }

  explicit operator Rows&() { return *_dataArray2D; }

  ElementType Type() const { return _type; }
  const std::string& Key() const { return _key; }
  const SharedArray2D<T>& Shared() const { return _dataArray2D; }

 private:
  void SaveIt(const SharedArray2D<T>& value) { Save(_key, value, false); }
  size_t RowIndex(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= _dataArray2D->size()) {
      throw IndexError("Row " + std::to_string(i) + " is outside the " + std::to_string(_dataArray2D->size()) +
                       " rows of key \"" + _key + "\"");
    }
    return static_cast<size_t>(i);
  }
  size_t ElementIndex(const std::vector<T>& row, int i, int j) const {
    if (j < 0 || static_cast<size_t>(j) >= row.size()) {
      throw IndexError("Index " + std::to_string(j) + " is outside the " + std::to_string(row.size()) +
                       " elements of row " + std::to_string(i) + " of key \"" + _key + "\"");
    }
    return static_cast<size_t>(j);
  }

  SharedArray2D<T> _dataArray2D;
  std::string _key;
  ElementType _type;
};

// The arguments are type and template names, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ROPEBOWL_ARRAY_CLASS(Name, Base, Element, Shape)           \
  class Name : public Base<Element> {                              \
   public:                                                         \
    Name(Shape _defaultValue, const std::string& propertyName)     \
        : Base<Element>(std::move(_defaultValue), propertyName) {} \
  };
// NOLINTEND(bugprone-macro-parentheses)

ROPEBOWL_ARRAY_CLASS(BrixIntArray, BrixDataArray, int32_t, std::vector<int32_t>)
ROPEBOWL_ARRAY_CLASS(BrixLongArray, BrixDataArray, int64_t, std::vector<int64_t>)
ROPEBOWL_ARRAY_CLASS(BrixFloatArray, BrixDataArray, float, std::vector<float>)
ROPEBOWL_ARRAY_CLASS(BrixStringArray, BrixDataArray, std::string, std::vector<std::string>)
ROPEBOWL_ARRAY_CLASS(BrixBoolArray, BrixDataArray, bool, std::vector<bool>)
ROPEBOWL_ARRAY_CLASS(BrixDateTimeArray, BrixDataArray, engine::DateTime, std::vector<engine::DateTime>)
ROPEBOWL_ARRAY_CLASS(BrixTimeSpanArray, BrixDataArray, engine::TimeSpan, std::vector<engine::TimeSpan>)
ROPEBOWL_ARRAY_CLASS(BrixInt2DArray, BrixDataArray2D, int32_t, std::vector<std::vector<int32_t>>)
// Holds 32-bit ints, stored exactly like `BrixInt2DArray`, whatever its name says: other games read
// the same key with the same layout.
ROPEBOWL_ARRAY_CLASS(BrixLong2DArray, BrixDataArray2D, int32_t, std::vector<std::vector<int32_t>>)
ROPEBOWL_ARRAY_CLASS(BrixString2DArray, BrixDataArray2D, std::string, std::vector<std::vector<std::string>>)
ROPEBOWL_ARRAY_CLASS(BrixFloat2DArray, BrixDataArray2D, float, std::vector<std::vector<float>>)
ROPEBOWL_ARRAY_CLASS(BrixBool2DArray, BrixDataArray2D, bool, std::vector<std::vector<bool>>)
ROPEBOWL_ARRAY_CLASS(BrixDateTime2DArray, BrixDataArray2D, engine::DateTime, std::vector<std::vector<engine::DateTime>>)
ROPEBOWL_ARRAY_CLASS(BrixTimeSpan2DArray, BrixDataArray2D, engine::TimeSpan, std::vector<std::vector<engine::TimeSpan>>)

#undef ROPEBOWL_ARRAY_CLASS

}  // namespace sdk
