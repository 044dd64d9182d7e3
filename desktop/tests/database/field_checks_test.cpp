/*
 * Checks the field rules the ledger applies to text sent by the page: decimal amounts turned into
 * integer units, dates, text lengths, payment methods, emails, image data URLs and invoice totals.
 * Most tests are tables pairing each input with the expected value or the exact message, so one
 * loop per table runs the check and the comparison. Cases that break several rules at once show
 * which check runs first, because only the first failing check's message comes back. The PNG
 * helpers build just enough header bytes for the image checks.
 */
#include "database/field_checks.h"

#include "common/base64.h"

#include <gtest/gtest.h>

#include <variant>

namespace quillon {
namespace {

// The message for any text that is not plain digits with an optional fractional part.
constexpr std::string_view kNotDecimal = "Enter a positive decimal number without separators.";

// Either the expected value or the expected message.
using Outcome = std::variant<std::int64_t, std::string>;

// One row: the text, the number of decimal places the result carries, and the expected value or
// message.
struct AmountCase {
  std::string text;
  int places;
  Outcome outcome;
};

// The result is the amount scaled by 10^places: "1.25" with 3 places gives 1250 and "12." with 2
// gives 1200. The accepted range ends at 10^12 units: "1000000000" with 3 places is exactly that
// and passes, while "1000000000.001" is one unit over. With 18 places "9" fits in int64 but
// exceeds the limit, while "10" would be 10^19, past the int64 maximum, and gets its own message.
// Eleven integer digits are refused as not decimal, yet ten digits with leading zeros pass.
TEST(ParseAmount, ValuesAndMessages) {
  const AmountCase cases[] = {
      {" 12.50 ", 2, 1250},
      {"12.", 2, 1200},
      {"0", 2, 0},
      {"0.00", 2, 0},
      {"000", 2, 0},
      {"0000000001", 2, 100},
      {"9999999999.99", 2, 999'999'999'999},
      {"1000000000", 3, 1'000'000'000'000},
      {"1.25", 3, 1250},
      {"15", 2, 1500},
      {"7", 0, 7},
      {"\xc2\xa0" "5\xe3\x80\x80", 2, 500},
      {"\t5\n", 2, 500},
      {".5", 2, std::string(kNotDecimal)},
      {"", 2, std::string(kNotDecimal)},
      {"   ", 2, std::string(kNotDecimal)},
      {"1.2.3", 2, std::string(kNotDecimal)},
      {"+5", 2, std::string(kNotDecimal)},
      {"-5", 2, std::string(kNotDecimal)},
      {"1,000", 2, std::string(kNotDecimal)},
      {"1,5", 2, std::string(kNotDecimal)},
      {"1 000", 2, std::string(kNotDecimal)},
      {"1e3", 2, std::string(kNotDecimal)},
      {"$5", 2, std::string(kNotDecimal)},
      {"12345678901", 2, std::string(kNotDecimal)},
      {"5\xc2\xa0" "0", 2, std::string(kNotDecimal)},
      {"\xef\xbc\x95", 2, std::string(kNotDecimal)},  // a full-width digit is not a digit
      {"1.234", 2, std::string("Use at most 2 decimal places.")},
      {"1.2a", 2, std::string("Use at most 2 decimal places.")},
      {"1.-2", 2, std::string("Use at most 2 decimal places.")},
      {"1.0001", 3, std::string("Use at most 3 decimal places.")},
      {"1.5", 0, std::string("Use at most 0 decimal places.")},
      {"1000000000.001", 3, std::string("Amount exceeds the supported limit.")},
      {"9999999999", 3, std::string("Amount exceeds the supported limit.")},
      {"1000000000", 18, std::string("Amount too large.")},
      {"10", 18, std::string("Amount too large.")},
      {"9", 18, std::string("Amount exceeds the supported limit.")},
      {"0.000000000000000001", 18, 1},
  };
  // A value outcome requires success with exactly that number; a message outcome requires failure
  // with exactly that text.
  for (const auto& c : cases) {
    const auto result = parse_amount(c.text, c.places);
    if (std::holds_alternative<std::int64_t>(c.outcome)) {
      ASSERT_TRUE(result.has_value()) << c.text << ": " << result.error();
      EXPECT_EQ(*result, std::get<std::int64_t>(c.outcome)) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error(), std::get<std::string>(c.outcome)) << c.text;
    }
  }
}

// Format and places errors come before the zero check, and "0.01" giving 1 shows the result is in
// hundredths.
TEST(ParseAmount, PositiveAmount) {
  EXPECT_EQ(parse_positive_amount("0.00").error(), "Amount must be greater than zero.");
  EXPECT_EQ(parse_positive_amount("0.01").value(), 1);
  EXPECT_EQ(parse_positive_amount("1.234").error(), "Use at most 2 decimal places.");
  EXPECT_EQ(parse_positive_amount("abc").error(), kNotDecimal);
}

// Years 2000 and 2024 keep their leap day but 1900 and 2023 do not, so a century year needs
// divisibility by 400. The form is fixed: four-digit year, two-digit month and day, no surrounding
// space and no time part, and the earliest year accepted is 1900.
TEST(Dates, OnlyRealDaysInTheFixedForm) {
  const char* valid[] = {"2000-02-29", "2024-02-29", "9999-12-31", "1900-01-01", "2023-04-30", "2023-12-31"};
  for (const char* d : valid) EXPECT_TRUE(is_valid_date(d)) << d;
  const char* invalid[] = {"1900-02-29", "2023-02-29", "1899-12-31", "2024-13-01", "2024-00-10", "2024-04-31",
                           "2024-2-29",  " 2024-02-01", "2024-02-01 ", "2024-02-01T10:00", "2024-01-00", "",
                           "2024/01/01", "20240-1-01", "+024-01-01", "2024-01-1a", "2024-01--1", "2024-001-1"};
  for (const char* d : invalid) EXPECT_FALSE(is_valid_date(d)) << d;
  EXPECT_TRUE(require_date("2024-02-29").has_value());
  EXPECT_EQ(require_date("2024-02-30").error(), "Choose a valid date.");
}

// The 80 two-byte pieces make 160 bytes and still pass, so the limit is not on bytes. Blank text
// fails, yet a trailing space counts toward the limit: 79 letters plus a space make 80 and pass,
// while 80 letters plus a space make 81 and fail.
TEST(RequireText, LimitCountsCharactersOfTheTextAsReceived) {
  std::string eighty_two_byte;
  for (int i = 0; i < 80; ++i) eighty_two_byte += "\xc3\xa9";
  EXPECT_TRUE(require_category(eighty_two_byte).has_value());
  EXPECT_EQ(require_category(" ").error(), "Enter between 1 and 80 characters.");
  EXPECT_EQ(require_category("").error(), "Enter between 1 and 80 characters.");
  EXPECT_EQ(require_category("\xe3\x80\x80").error(), "Enter between 1 and 80 characters.");
  EXPECT_TRUE(require_category(std::string(79, 'a') + " ").has_value());
  EXPECT_EQ(require_category(std::string(80, 'a') + " ").error(), "Enter between 1 and 80 characters.");
  // require_text takes its limit as an argument, and the message names that limit.
  EXPECT_EQ(require_text(std::string(241, 'a'), 240).error(), "Enter between 1 and 240 characters.");
}

// Names must match exactly, so letter case and surrounding spaces matter.
TEST(PaymentMethod, ExactlyTheFourNames) {
  for (const char* m : {"Cash", "Card", "Bank transfer", "Other"}) EXPECT_TRUE(check_payment_method(m).has_value()) << m;
  for (const char* m : {"cash", "Cash ", " Card", "Cheque", "Bank Transfer", ""}) {
    EXPECT_EQ(check_payment_method(m).error(), "Choose a payment method.") << m;
  }
}

// Empty is accepted; otherwise one at sign anywhere and no white space is enough, which is why "@"
// and "x@@y" pass.
TEST(Email, AtSignAndNoWhiteSpace) {
  for (const char* e : {"", "a@b", "@", "x@@y"}) EXPECT_TRUE(is_valid_email(e)) << e;
  for (const char* e : {"ab", "a@b ", " a@b", "a @b", "a@b\xc2\xa0", "a@\tb"}) EXPECT_FALSE(is_valid_email(e)) << e;
}

// Four bytes, most significant first: 513 gives 00 00 02 01.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The first 33 bytes of a PNG: signature, IHDR chunk with size, and a (never checked) CRC.
std::string png_header(std::uint32_t width, std::uint32_t height, std::string_view type = "IHDR") {
  // 8 + 4 + 4 + 4 + 4 + 5 + 4 bytes; the type parameter lets a case put another chunk name where
  // the header chunk belongs.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + std::string(type) + be32(width) + be32(height) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// The prefix is 22 characters, and a 33-byte header encodes to 44 Base64 characters.
std::string data_url(std::string_view bytes) { return "data:image/png;base64," + base64_encode(bytes); }

// The cases move through the prefix, the Base64 text, the header bytes and then the picture's
// size. Empty text means no image and passes. Sides run from 1 to 512: 513, 0 and 0xFFFFFFFF ask
// for a resize. Only the lowercase PNG prefix with its comma is accepted here. A 43- or
// 45-character payload, a line break or a trailing "!" breaks the Base64, while an extra "AAAA"
// quad only appends bytes after the header and passes.
TEST(ImageDataUrl, StepsInOrder) {
  constexpr std::string_view kPicker = "Choose a PNG, JPG or WebP image using the image picker.";
  constexpr std::string_view kEncoding = "Invalid image encoding.";
  constexpr std::string_view kFile = "Invalid image file.";
  constexpr std::string_view kResize = "Use the image picker to resize this image.";
  const std::string good = data_url(png_header(512, 512));
  const std::pair<std::string, std::string_view> cases[] = {
      {"", ""},
      {good, ""},
      {data_url(png_header(1, 1) + "rest of the file"), ""},
      {data_url(png_header(513, 1)), kResize},
      {data_url(png_header(0, 10)), kResize},
      {data_url(png_header(10, 0)), kResize},
      {data_url(png_header(0xFFFFFFFF, 5)), kResize},
      {data_url(png_header(10, 10, "IDAT")), kFile},
      {data_url(png_header(10, 10).substr(0, 32)), kFile},
      {data_url("GIF89a" + std::string(40, '\0')), kFile},
      {"data:image/jpeg;base64," + base64_encode(png_header(1, 1)), kPicker},
      {"data:image/webp;base64,AAAA", kPicker},
      {"DATA:image/png;base64," + base64_encode(png_header(1, 1)), kPicker},
      {"data:image/png;base64", kPicker},
      {good.substr(0, 40) + "\n" + good.substr(40), kEncoding},
      {good.substr(0, good.size() - 1), kEncoding},
      {data_url(png_header(10, 10)) + "AAAA", ""},
      {data_url(png_header(10, 10)) + "A", kEncoding},
      {good + "!", kEncoding},
  };
  for (const auto& [text, message] : cases) {
    const auto result = check_image_data_url(text);
    // A pass counts as the empty message, so one comparison covers both outcomes.
    EXPECT_EQ(result.has_value() ? std::string_view() : std::string_view(result.error()), message) << text.substr(0, 60);
  }
}

// Only the total length matters; this prefix includes the encoded header and is 66 characters.
TEST(ImageDataUrl, SizeLimitCountsTheWholeText) {
  const std::string prefix = data_url(png_header(5, 5));
  // 2,000,000 bytes cannot be whole Base64 quads after the 22-byte prefix: it passes the size step and
  // fails the encoding step; one byte more fails the size step.
  const std::string at_limit = prefix + std::string(kImageDataUrlLimit - prefix.size(), 'A');
  EXPECT_EQ(check_image_data_url(at_limit).error(), "Invalid image encoding.");
  EXPECT_EQ(check_image_data_url(at_limit + "A").error(), "Image is too large. Choose a smaller image.");
  // Trailing zero quads keep the Base64 valid, so the largest valid text passes.
  const std::string largest = prefix + std::string((kImageDataUrlLimit - prefix.size()) / 4 * 4, 'A');
  // With the 66-character prefix, (2,000,000 − 66) / 4 × 4 gives 1,999,932 letters, a total of
  // 1,999,998 characters.
  EXPECT_TRUE(check_image_data_url(largest).has_value());
  // Text that is not even a data URL but is one character over the limit gets the size message, so
  // size is checked before the prefix.
  EXPECT_EQ(check_image_data_url(std::string(kImageDataUrlLimit + 1, 'x')).error(),
            "Image is too large. Choose a smaller image.");
}

// Builds a Line in field order: description, quantity, price, tax rate.
Line line(std::string description, std::string quantity, std::string price, std::string tax_rate) {
  return {std::move(description), std::move(quantity), std::move(price), std::move(tax_rate)};
}

TEST(InvoiceTotals, ArithmeticRoundsHalfUpPerLine) {
  struct Case {
    std::vector<Line> lines;
    InvoiceTotals totals;
  };
  const Case cases[] = {
      {{line("Work", "1.5", "3.33", "15")}, {500, 75, 575}},
      {{line("a", "1", "5", "0")}, {500, 0, 500}},
      {{line("a", "0.5", "0.01", "0")}, {1, 0, 1}},  // product 500 nets 1
      {{line("a", "1", "1", "100")}, {100, 100, 200}},
      {{line("a", "1", "0.05", "10"), line("b", "1", "0.05", "10")}, {10, 2, 12}},  // tax rounded per line: 0.5 -> 1 each
      {{line("a", "0.499", "0.01", "0"), line("b", "1", "0", "0"), line("c", "2", "1.5", "0")}, {300, 0, 300}},
      {{line("a", "1", "9999999999.99", "0")}, {999'999'999'999, 0, 999'999'999'999}},
      {{line("a", "1000000000", "1", "0")}, {100'000'000'000, 0, 100'000'000'000}},
  };
  for (const auto& c : cases) {
    const auto totals = compute_invoice_totals(c.lines);
    ASSERT_TRUE(totals.has_value()) << totals.error();
    // Only the first line's figures go into the failure message.
    EXPECT_EQ(*totals, c.totals) << c.lines[0].quantity << " x " << c.lines[0].price;
  }
}

// Cases that break several checks show the order: line count, then description, then each number's
// format and places, then the ranges, then the line and invoice totals. 0 or 101 lines fail while
// 100 pass, and a blank description fails even when every number is bad. 2 × 9999999999.99 is
// about 2 × 10^15 hundred-thousandths and is refused as a line total.
TEST(InvoiceTotals, MessagesInOrderOfChecks) {
  constexpr std::string_view kRange = "Quantity must be positive and tax must be between 0 and 100%.";
  constexpr std::string_view kTotal = "Invoice total must be positive and within the supported limit.";
  const std::vector<Line> hundred(100, line("a", "1", "1", "0"));
  const std::vector<Line> hundred_one(101, line("a", "1", "1", "0"));
  struct Case {
    std::vector<Line> lines;
    std::string_view message;
  };
  const Case cases[] = {
      {{}, "An invoice needs 1\xe2\x80\x93" "100 line items."},
      {hundred_one, "An invoice needs 1\xe2\x80\x93" "100 line items."},
      {hundred, ""},
      {{line(" ", "x", "x", "x")}, "Enter between 1 and 240 characters."},
      {{line(std::string(241, 'a'), "1", "1", "0")}, "Enter between 1 and 240 characters."},
      {{line(std::string(240, 'a'), "1", "1", "0")}, ""},
      {{line("a", "1.0001", "x", "x")}, "Use at most 3 decimal places."},
      {{line("a", "1", "1.001", "x")}, "Use at most 2 decimal places."},
      {{line("a", "1", "1", "-1")}, kNotDecimal},
      {{line("a", "0", "1", "101")}, kRange},
      {{line("a", "1", "1", "100.01")}, kRange},
      {{line("a", "1", "0", "0")}, kTotal},
      {{line("a", "0.333", "0.01", "0")}, kTotal},  // nets 0
      {{line("a", "2", "9999999999.99", "0")}, "Line total too large."},
      {{line("a", "1000000000", "9999999999.99", "0")}, "Line total too large."},
      {{line("a", "1", "9999999999.99", "1")}, kTotal},  // 999,999,999,999 + 10,000,000,000
      {{line("ok", "1", "1", "0"), line("", "1", "1", "0")}, "Enter between 1 and 240 characters."},
  };
  // Every line is checked, so a bad second line fails an invoice whose first line is fine.
  for (const auto& c : cases) {
    const auto totals = compute_invoice_totals(c.lines);
    EXPECT_EQ(totals.has_value() ? std::string_view() : std::string_view(totals.error()), c.message)
        << c.lines.size() << " lines";
  }
}

// Scaled, quantity 1000000000 is 10^12 thousandths and price 1000 is 10^5 cents; quantity 1000000
// and price 10000 are 10^9 and 10^6.
TEST(InvoiceTotals, LineTotalLimitIsExact) {
  // Both factors near their limits: the product (10^17) overflows nothing and is refused as such.
  const auto over = compute_invoice_totals(std::vector<Line>{line("a", "1000000000", "1000", "0")});
  EXPECT_EQ(over.error(), "Line total too large.");
  // A product of 10^15 thousandths nets exactly the limit.
  const auto just = compute_invoice_totals(std::vector<Line>{line("a", "1000000", "10000", "0")});
  ASSERT_TRUE(just.has_value()) << just.error();
  EXPECT_EQ(just->total, kAmountLimit);
}

}  // namespace
}  // namespace quillon
