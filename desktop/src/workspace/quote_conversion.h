// Turns a stored quotation into a new draft invoice, exactly once, all or nothing.
// It must never take a second invoice number for a quotation already converted, nor keep a partial change.
#pragma once

#include "database/connection.h"

#include <expected>
#include <string>
#include <string_view>

namespace quillon {

// Today's date in the computer's local time zone as YYYY-MM-DD; tests pass a fixed one.
class LocalDateClock {
 public:
  virtual ~LocalDateClock() = default;
  virtual std::string today() const = 0;
};

class SystemLocalDateClock final : public LocalDateClock {
 public:
  std::string today() const override;
};

class FixedLocalDateClock final : public LocalDateClock {
 public:
  explicit FixedLocalDateClock(std::string date) : date_(std::move(date)) {}
  std::string today() const override { return date_; }

 private:
  std::string date_;
};

// The answer for an id under which no quotation is stored (none at all, or a record of another kind).
inline constexpr std::string_view kQuotationNotFound = "Quotation not found.";

// Answers the draft invoice's id (the existing one when the quotation was converted before).
std::expected<std::string, std::string> convert_quote_to_invoice(Connection& connection, std::string_view quote_id,
                                                                 const LocalDateClock& clock);
std::expected<std::string, std::string> convert_quote_to_invoice(Connection& connection, std::string_view quote_id);

}  // namespace quillon
