/*
 * Checks the text of user-entered fields and computes invoice totals, reporting each failure as a
 * user-facing message in std::expected. Decimal text becomes an integer scaled by 10^places:
 * parse_amount splits at the dot, scales the integer part with power_of_ten, and adds the
 * right-padded fraction through add_scaled_fraction, checking every multiply and add for overflow.
 * compute_invoice_totals runs each line's quantity, price and tax rate through parse_amount and
 * rounds with 128-bit intermediates. Every check returns at its first failing rule, so the order
 * of the checks decides which message the user sees.
 */
#include "database/field_checks.h"

#include "common/base64.h"
#include "common/text.h"

#include <algorithm>
#include <limits>

namespace quillon {
namespace {

// Products of two factors up to 10^12 need more than 64 bits.
__extension__ typedef __int128 Int128;

constexpr std::string_view kNotADecimal = "Enter a positive decimal number without separators.";
constexpr std::string_view kTooLarge = "Amount too large.";

// True for empty text, so each caller that needs at least one digit checks emptiness separately.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 10^places, or nothing when it does not fit 64 bits.
std::expected<std::int64_t, std::string> power_of_ten(int places) {
  // 18 is the largest exponent whose power fits a signed 64-bit value. Negative places are refused
  // here too.
  if (places < 0 || places > 18) return std::unexpected(std::string(kTooLarge));
  std::int64_t value = 1;
  for (int i = 0; i < places; ++i) value *= 10;
  return value;
}

// No overflow check: the callers pass at most 10 integer digits, a fraction already held to a
// valid `places`, or the 4-, 2- and 2-digit date parts.
std::int64_t digits_value(std::string_view digits) {
  std::int64_t value = 0;  // at most 18 digits here, so no overflow
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Adds the fraction digits, padded on the right to `places` digits, to `value`.
std::expected<std::int64_t, std::string> add_scaled_fraction(std::int64_t value, std::string_view fraction, int places) {
  // An empty fraction, as in "12.", leaves the value unchanged, so "12." parses like "12".
  if (fraction.empty()) return value;
  // The scale pads the fraction on the right: with places 2, fraction "5" gives 10^(2-1) = 10, so
  // "3.5" becomes 300 + 50 = 350.
  auto scale = power_of_ten(places - static_cast<int>(fraction.size()));
  if (!scale) return std::unexpected(scale.error());
  std::int64_t scaled = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(digits_value(fraction), *scale, &scaled) || __builtin_add_overflow(value, scaled, &sum)) {
    return std::unexpected(std::string(kTooLarge));
  }
  return sum;
}

// Reads four bytes at `at` as a big-endian value. The caller must guarantee that at + 4 does not
// exceed the size.
std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

std::expected<std::int64_t, std::string> parse_amount(std::string_view text, int places) {
  const std::string_view trimmed = trim_white_space(text);
  const std::size_t first_stop = trimmed.find('.');
  std::string_view integer = trimmed;
  std::string_view fraction;
  bool has_fraction = false;
  if (first_stop != std::string_view::npos) {
    integer = trimmed.substr(0, first_stop);
    fraction = trimmed.substr(first_stop + 1);
    has_fraction = true;
    // A second dot anywhere in the fraction makes the whole text invalid.
    if (fraction.find('.') != std::string_view::npos) return std::unexpected(std::string(kNotADecimal));
  }
  // Only digits pass, so bytes and characters agree here.
  if (integer.empty() || integer.size() > 10 || !all_digits(integer)) return std::unexpected(std::string(kNotADecimal));
  // The length is tested before the digits, so a fraction with a non-digit still gets the
  // decimal-places message.
  if (has_fraction && (places < 0 || count_characters(fraction) > static_cast<std::size_t>(places) || !all_digits(fraction))) {
    return std::unexpected("Use at most " + std::to_string(places) + " decimal places.");
  }
  // This runs even without a fraction, so `places` outside 0 to 18 fails with kTooLarge for any
  // text.
  auto scale = power_of_ten(places);
  if (!scale) return std::unexpected(scale.error());
  std::int64_t value = 0;
  // Example with places 2: "12.34" gives 12 * 100 = 1200 here, and add_scaled_fraction adds 34 *
  // 10^0 for 1234.
  if (__builtin_mul_overflow(digits_value(integer), *scale, &value)) return std::unexpected(std::string(kTooLarge));
  auto with_fraction = add_scaled_fraction(value, fraction, places);
  if (!with_fraction) return with_fraction;
  // With 2 places, the largest accepted text is 10000000000.00.
  if (*with_fraction > kAmountLimit) return std::unexpected("Amount exceeds the supported limit.");
  return with_fraction;
}

std::expected<std::int64_t, std::string> parse_positive_amount(std::string_view text) {
  auto value = parse_amount(text, kMoneyPlaces);
  // Only zero gets a new message. Parse errors pass through unchanged.
  if (value && *value == 0) return std::unexpected("Amount must be greater than zero.");
  return value;
}

bool is_valid_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string_view year_text = text.substr(0, 4);
  const std::string_view month_text = text.substr(5, 2);
  const std::string_view day_text = text.substr(8, 2);
  if (!all_digits(year_text) || !all_digits(month_text) || !all_digits(day_text)) return false;
  const auto year = digits_value(year_text);
  const auto month = digits_value(month_text);
  const auto day = digits_value(day_text);
  // Four digits already cap the year at 9999. Only the lower bound needs a test.
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= length;
}

std::expected<void, std::string> require_date(std::string_view text) {
  if (!is_valid_date(text)) return std::unexpected("Choose a valid date.");
  return {};
}

std::expected<void, std::string> require_text(std::string_view text, std::size_t limit) {
  // Emptiness is judged after trimming, but the length counts the untrimmed text, so surrounding
  // white space counts toward `limit`.
  if (trim_white_space(text).empty() || count_characters(text) > limit) {
    return std::unexpected("Enter between 1 and " + std::to_string(limit) + " characters.");
  }
  return {};
}

std::expected<void, std::string> require_category(std::string_view text) { return require_text(text, kCategoryLimit); }

std::expected<void, std::string> check_payment_method(std::string_view text) {
  // Exact, case-sensitive match against the listed names.
  if (std::find(kPaymentMethods.begin(), kPaymentMethods.end(), text) == kPaymentMethods.end()) {
    return std::unexpected("Choose a payment method.");
  }
  return {};
}

bool is_valid_email(std::string_view text) {
  if (text.empty()) return true;
  return text.find('@') != std::string_view::npos && !contains_white_space(text);
}

std::expected<void, std::string> check_image_data_url(std::string_view text) {
  static constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (text.empty()) return {};
  // The size limit applies to the whole data URL before any decoding.
  if (text.size() > kImageDataUrlLimit) return std::unexpected("Image is too large. Choose a smaller image.");
  if (!text.starts_with(kPrefix)) return std::unexpected("Choose a PNG, JPG or WebP image using the image picker.");
  const auto bytes = base64_decode(text.substr(kPrefix.size()));
  if (!bytes) return std::unexpected("Invalid image encoding.");
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // 33 bytes covers the 8-byte signature, the first chunk's 4-byte length and 4-byte type, 13
  // bytes of IHDR data and a 4-byte CRC. The type sits at bytes 12 to 15, and the width and height
  // are read from bytes 16 and 20.
  if (bytes->size() < 33 || !std::string_view(*bytes).starts_with(kSignature) ||
      std::string_view(*bytes).substr(12, 4) != "IHDR") {
    return std::unexpected("Invalid image file.");
  }
  const std::uint32_t width = read_be32(*bytes, 16);
  const std::uint32_t height = read_be32(*bytes, 20);
  if (width < 1 || width > 512 || height < 1 || height > 512) {
    return std::unexpected("Use the image picker to resize this image.");
  }
  return {};
}

std::expected<InvoiceTotals, std::string> compute_invoice_totals(std::span<const Line> lines) {
  if (lines.empty() || lines.size() > 100) return std::unexpected("An invoice needs 1\u2013100 line items.");
  InvoiceTotals totals;
  for (const Line& line : lines) {
    if (auto ok = require_text(line.description, kLineDescriptionLimit); !ok) return std::unexpected(ok.error());
    const auto quantity = parse_amount(line.quantity, kQuantityPlaces);
    if (!quantity) return std::unexpected(quantity.error());
    const auto price = parse_amount(line.price, kMoneyPlaces);
    if (!price) return std::unexpected(price.error());
    const auto rate = parse_amount(line.tax_rate, kTaxRatePlaces);
    if (!rate) return std::unexpected(rate.error());
    // A zero price is allowed. A rate above 10,000 means more than 100.00%, since the rate carries
    // 2 places.
    if (*quantity == 0 || *rate > 10'000) {
      return std::unexpected("Quantity must be positive and tax must be between 0 and 100%.");
    }
    // Quantity has 3 places and price has 2, so the product carries 5 places. Example: "1.5" *
    // "2.99" = 1500 * 299 = 448500.
    const Int128 product = static_cast<Int128>(*quantity) * *price;
    // This bound keeps the rounded net at or below kAmountLimit: (kAmountLimit*1000 + 499 + 500) /
    // 1000 = kAmountLimit.
    if (product > static_cast<Int128>(kAmountLimit) * 1000 + 499) return std::unexpected("Line total too large.");
    // Rounds half up to cents, since values are non-negative: (448500 + 500) / 1000 = 449, and
    // 4.485 becomes 4.49.
    const auto net = static_cast<std::int64_t>((product + 500) / 1000);
    // Rate hundredths of a percent times cents, divided by 10,000, rounded half up: 449 * 750
    // (7.5%) = 336750, and (336750 + 5000) / 10000 = 34 cents.
    const auto line_tax = static_cast<std::int64_t>((static_cast<Int128>(net) * *rate + 5000) / 10000);
    // At most 100 lines of at most 10^12 each: the sums stay far inside 64 bits.
    totals.subtotal += net;
    totals.tax += line_tax;
  }
  totals.total = totals.subtotal + totals.tax;
  // A zero total is possible when every price is zero, and it is refused here.
  if (totals.total == 0 || totals.total > kAmountLimit) {
    return std::unexpected("Invoice total must be positive and within the supported limit.");
  }
  return totals;
}

}  // namespace quillon
