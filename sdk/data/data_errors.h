#pragma once
// Errors of the persistent values; each message names the key (and the text or index) at fault.

#include <stdexcept>

namespace sdk {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A cached value or array is read or written as another type than the one it holds.
class InvalidCastError : public DataError {
 public:
  using DataError::DataError;
};

/// A key has no cached array to change in place.
class MissingKeyError : public DataError {
 public:
  using DataError::DataError;
};

/// A text does not read as the number, date-time or time span asked for.
class FormatError : public DataError {
 public:
  using DataError::DataError;
};

/// An array index outside the array.
class IndexError : public DataError {
 public:
  using DataError::DataError;
};

/// An array that must be given is missing.
class NullReferenceError : public DataError {
 public:
  using DataError::DataError;
};

}  // namespace sdk
