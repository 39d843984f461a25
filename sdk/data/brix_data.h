#pragma once
// A persistent single value: bound to one preference key, loaded at construction (or taken from its
// default), kept in memory and written through at every change.

#include <string>
#include <string_view>

#include "sdk/data/data_manipulation.h"

namespace sdk {

template <class T>
class BrixData : public DataManipulation {
  // Arrays have their own value classes; refusing them here makes the mistake a build error.
  static_assert(kIsElement<T>, "Wrong Data Type, please use [BrixDataArray] class");

 public:
  /// The message of the refusal above.
  static constexpr std::string_view _err_msg = "Wrong Data Type, please use [BrixDataArray] class";

  /// Loads the stored value of `propertyName` (or takes `defaultValue`) and writes it back, so the
  /// key always exists once a value object was made for it.
  BrixData(T defaultValue, const std::string& propertyName) : _key(GetName(propertyName)), _type(ElementTypeOf<T>()) {
    Value(GetData<T>(_key, defaultValue));
  }

  /// The value last saved under this key by any object while the store holds the key; this
  /// object's own value once the key was deleted.
  T Value() const { return GetData<T>(_key, _data); }
  /// Keeps `value` and writes it to the store at once.
  void Value(T value) {
    _data = value;
    SaveIt(_data);
  }

  ElementType Type() const { return _type; }
  const std::string& Key() const { return _key; }

  /// Writes `value` to the store (and the cache) without changing this object's own value.
  void SaveIt(const T& value) {
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, int64_t>) {
      Save(_key, value, false, false);
    } else {
      Save(_key, value, false);
    }
  }

  operator T() const { return Value(); }

  /// The text of this object's own value: "True"/"False" for a bool, the stored forms otherwise.
  std::string ToString() const {
    if constexpr (std::is_same_v<T, bool>)
      return _data ? "True" : "False";
    else
      return ElementText(_data);
  }

 private:
  T _data{};
  std::string _key;
  ElementType _type;
};

class BrixInt : public BrixData<int32_t> {
 public:
  BrixInt(int32_t _defaultValue, const std::string& propertyName) : BrixData(_defaultValue, propertyName) {}
};

class BrixFloat : public BrixData<float> {
 public:
  BrixFloat(float _defaultValue, const std::string& propertyName) : BrixData(_defaultValue, propertyName) {}
};

class BrixLong : public BrixData<int64_t> {
 public:
  BrixLong(int64_t _defaultValue, const std::string& propertyName) : BrixData(_defaultValue, propertyName) {}
};

class BrixString : public BrixData<std::string> {
 public:
  BrixString(std::string _defaultValue, const std::string& propertyName)
      : BrixData(std::move(_defaultValue), propertyName) {}
};

class BrixBool : public BrixData<bool> {
 public:
  BrixBool(bool _defaultValue, const std::string& propertyName) : BrixData(_defaultValue, propertyName) {}
};

class BrixDateTime : public BrixData<engine::DateTime> {
 public:
  BrixDateTime(engine::DateTime _defaultValue, const std::string& propertyName)
      : BrixData(_defaultValue, propertyName) {}
};

class BrixTimeSpan : public BrixData<engine::TimeSpan> {
 public:
  BrixTimeSpan(engine::TimeSpan _defaultValue, const std::string& propertyName)
      : BrixData(_defaultValue, propertyName) {}
};

}  // namespace sdk
