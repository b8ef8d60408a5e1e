#pragma once

#include "platform/number_text.h"

namespace testsupport {

// Sets the decimal separator the program reads numbers with, for one test's lifetime.
class DecimalSeparator {
  public:
    explicit DecimalSeparator(char16_t separator) : saved_(fractal::decimalSeparator()) {
        fractal::setDecimalSeparator(separator);
    }
    ~DecimalSeparator() { fractal::setDecimalSeparator(saved_); }
    DecimalSeparator(const DecimalSeparator&) = delete;
    DecimalSeparator& operator=(const DecimalSeparator&) = delete;

  private:
    char16_t saved_;
};

} // namespace testsupport
