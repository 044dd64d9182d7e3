// Fuzz target: the mutate request reader and the field checks on whatever it reads.
// Invariants: no crash; every failure is wrapped as an invalid-args message; a read mutation's texts
// go through every field check without harm.
#include "common/json.h"
#include "database/field_checks.h"
#include "database/mutation.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

// Aborting makes the fuzzer keep the input as a crash, with the broken invariant named on stderr.
void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The results are dropped: only a crash or sanitizer report from a check on odd text counts, for
// amounts read with 2 and 3 decimals alike.
void exercise_text(const std::string& text) {
  (void)quillon::parse_amount(text, 2);
  (void)quillon::parse_amount(text, 3);
  (void)quillon::parse_positive_amount(text);
  (void)quillon::require_date(text);
  (void)quillon::require_text(text, 80);
  (void)quillon::check_payment_method(text);
  (void)quillon::is_valid_email(text);
  (void)quillon::check_image_data_url(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = quillon::parse_json(text);
  // Texts that are not JSON never reach the mutate reader.
  if (!value) return 0;
  quillon::Json arguments = quillon::Json::object();
  arguments["mutation"] = *value;
  // The reader is tried on the value wrapped under "mutation", as a command's arguments, and on
  // the bare value.
  const quillon::Json* inputs[] = {&arguments, &*value};
  for (const quillon::Json* input : inputs) {
    const auto mutation = quillon::deserialize_mutation(*input);
    if (!mutation) {
      // A rejected input passes only if its message starts with the mutate command's invalid-args
      // prefix.
      check(mutation.error().starts_with("invalid args `mutation` for command `mutate`: "), "wrapped failure");
      continue;
    }
    std::visit(
        [](const auto& m) {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, quillon::SaveCustomer>) {
            exercise_text(m.customer.image);
            exercise_text(m.customer.email);
            std::string out;
            quillon::serialize_customer(out, m.customer);
            // Any customer the reader accepted must serialize to text that the JSON reader takes
            // back.
            check(quillon::parse_json(out).has_value(), "customer writes valid JSON");
          } else if constexpr (std::is_same_v<T, quillon::SaveInvoice>) {
            (void)quillon::compute_invoice_totals(m.invoice.lines);
            const auto stored = quillon::encode_lines_json(m.invoice.lines);
            const auto back = quillon::read_stored_lines(stored);
            // The stored lines must read back equal to the invoice's own lines.
            check(back.has_value() && *back == m.invoice.lines, "lines round-trip");
          } else if constexpr (std::is_same_v<T, quillon::AddPayment>) {
            exercise_text(m.amount);
            exercise_text(m.paid_on);
          } else if constexpr (std::is_same_v<T, quillon::AddExpense>) {
            exercise_text(m.amount);
            exercise_text(m.category);
          }
        },
        *mutation);
  }
  (void)quillon::lines_from_value(*value);
  (void)quillon::compute_invoice_totals(quillon::lines_from_value(*value).value_or(std::vector<quillon::Line>{}));
  return 0;
}
