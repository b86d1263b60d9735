#pragma once
// The error classes the application object shows in its error display.
#include <stdexcept>
#include <string>

namespace nimbrel {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a whole number where one is needed.
class ConversionError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A directory that cannot be entered, or another failure of the file system.
class InputOutputError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

} // namespace nimbrel
