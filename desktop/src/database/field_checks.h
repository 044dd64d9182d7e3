// The field rules every write of the business records applies, and the invoice arithmetic.
// Pure functions of their input: no state, no storage, no clock, no locale, and money never in floating point.
#pragma once

#include "database/records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// Largest scaled amount any decimal text may stand for, and the largest invoice total.
inline constexpr std::int64_t kAmountLimit = 1'000'000'000'000;
inline constexpr int kMoneyPlaces = 2;
inline constexpr int kQuantityPlaces = 3;
inline constexpr int kTaxRatePlaces = 2;
inline constexpr std::size_t kLineDescriptionLimit = 240;
inline constexpr std::size_t kCategoryLimit = 80;
inline constexpr std::size_t kImageDataUrlLimit = 2'000'000;
inline constexpr std::array<std::string_view, 4> kPaymentMethods = {"Cash", "Card", "Bank transfer", "Other"};

struct InvoiceTotals {
  std::int64_t subtotal = 0;
  std::int64_t tax = 0;
  std::int64_t total = 0;
  bool operator==(const InvoiceTotals&) const = default;
};

// A decimal text (1 to 10 integer digits, at most `places` decimals; `places` 0 to 18) as an integer
// scaled by 10^places, 0 to kAmountLimit. White space around the text is ignored; nothing is rounded.
std::expected<std::int64_t, std::string> parse_amount(std::string_view text, int places);
// parse_amount with 2 places, refusing zero.
std::expected<std::int64_t, std::string> parse_positive_amount(std::string_view text);

// Exactly YYYY-MM-DD, years 1900 to 9999, a real calendar day.
bool is_valid_date(std::string_view text);
std::expected<void, std::string> require_date(std::string_view text);

// Non-empty once trimmed, at most `limit` characters as received.
std::expected<void, std::string> require_text(std::string_view text, std::size_t limit);
std::expected<void, std::string> require_category(std::string_view text);

std::expected<void, std::string> check_payment_method(std::string_view text);

// Empty, or holding an "@" and no white space anywhere.
bool is_valid_email(std::string_view text);

// Empty, or a PNG data URL of at most 2,000,000 bytes whose picture is at most 512 x 512.
std::expected<void, std::string> check_image_data_url(std::string_view text);

// Net and tax per line, each rounded half up, then summed; 1 to 100 lines; total 1 to kAmountLimit.
std::expected<InvoiceTotals, std::string> compute_invoice_totals(std::span<const Line> lines);

}  // namespace quillon
