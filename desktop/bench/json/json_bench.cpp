// Parsing and writing a ledger-snapshot-shaped document of about 20 MB with our JSON layer and with
// nlohmann's own parse and dump, in one run, so the two can be compared directly.
#include "common/json.h"
#include "database/records.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quillon {
namespace {

// Builds one ledger of customers and invoices in memory, writes it once to JSON text with a
// hand-ordered writer, and parses that text once into an nlohmann value; all three are
// function-local statics, created on first use. Five benchmarks then time parsing that text with
// `parse_json` and with nlohmann, and writing it from the structs, from the parsed value with
// `write_json`, and with nlohmann's `dump`. Every benchmark reports bytes as iterations times the
// one document's size, so their rates can be read side by side. `main` builds the statics and does
// one untimed parse before any benchmark runs.
struct InvoiceLike {
  std::string id, number, customer_id, customer_name, customer_address, issued_on, due_on, status, notes;
  std::vector<Line> lines;
  std::int64_t subtotal, tax, total, paid, balance;
};

struct Ledger {
  std::vector<Customer> customers;
  std::vector<InvoiceLike> invoices;
};

// Deterministic 32-character id: each character is the low four bits of `x`, then `x` is rotated
// by four; after sixteen characters all 64 bits are used, so `x` is remixed with a multiply and
// `n` before the second half.
std::string hex_id(std::uint64_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(32, '0');
  std::uint64_t x = n * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < id.size(); ++i) {
    id[i] = kHex[x & 15];
    x = (x >> 4) | (x << 60);
    if (i % 16 == 15) x = x * 0xBF58476D1CE4E5B9ull + n;
  }
  return id;
}

const Ledger& ledger() {
  // Initialised once on the first call; the language makes that first initialisation thread-safe.
  static const Ledger value = [] {
    Ledger l;
    for (std::uint64_t c = 0; c < 2000; ++c) {
      l.customers.push_back({"", hex_id(c), "Customer \xc3\xa9 " + std::to_string(c), "c" + std::to_string(c) + "@example.com",
                             "No. " + std::to_string(c) + ", Main Street\nColombo"});
    }
    // About 20 MB of text: 28,000 invoices of 1 to 6 lines.
    for (std::uint64_t i = 0; i < 28000; ++i) {
      InvoiceLike inv;
      // Invoice ids start from 100000, so their inputs never overlap the customers' 0 to 1999.
      inv.id = hex_id(100000 + i);
      inv.number = "INV-" + std::to_string(10000 + i);
      // Same input as customer `i % 2000` above, so every invoice names an existing customer id.
      inv.customer_id = hex_id(i % 2000);
      inv.customer_name = "Customer \xc3\xa9 " + std::to_string(i % 2000);
      inv.customer_address = "No. 5, Main Street\nColombo";
      inv.issued_on = "2024-03-14";
      inv.due_on = "2024-04-13";
      inv.status = "Issued";
      inv.notes = i % 3 == 0 ? "Thank you for your business. \"Net 30\"" : "";
      // 1 + i % 6 lines: invoice 0 has one, invoice 5 has six, invoice 6 one again, about 3.5 on
      // average.
      for (std::uint64_t k = 0; k < 1 + i % 6; ++k) {
        inv.lines.push_back({"Consulting hours, phase " + std::to_string(k), std::to_string(1 + k) + ".5",
                             std::to_string(1000 + i % 97) + ".25", k % 2 == 0 ? "15" : "0"});
      }
      // Totals stay consistent: for invoice 0, 1,234,567 + 18,518 = 1,253,085 total and 1,248,085
      // balance after 5,000 paid.
      inv.subtotal = 1234567 + static_cast<std::int64_t>(i);
      inv.tax = 18518;
      inv.total = inv.subtotal + inv.tax;
      inv.paid = 5000;
      inv.balance = inv.total - inv.paid;
      l.invoices.push_back(std::move(inv));
    }
    return l;
  }();
  return value;
}

void append_int(std::string& out, std::int64_t v) { out.append(std::to_string(v)); }

// The fixed-record writer: keys in field order, written straight into one growing text.
std::string write_ledger(const Ledger& l) {
  std::string out;
  // 24 << 20 is 25,165,824 bytes, above the roughly 20 MB written, so the string is not regrown
  // while appending.
  out.reserve(24 << 20);
  out.append("{\"customers\":[");
  for (std::size_t i = 0; i < l.customers.size(); ++i) {
    // The comma goes before every element but the first, so no trailing comma is written.
    if (i > 0) out.push_back(',');
    serialize_customer(out, l.customers[i]);
  }
  out.append("],\"invoices\":[");
  for (std::size_t i = 0; i < l.invoices.size(); ++i) {
    const auto& v = l.invoices[i];
    if (i > 0) out.push_back(',');
    // Key prefixes in output order; the first carries the object's opening brace, the rest a
    // leading comma.
    const std::pair<const char*, const std::string*> texts[] = {
        {"{\"id\":", &v.id},           {",\"number\":", &v.number},       {",\"customer_id\":", &v.customer_id},
        {",\"customer_name\":", &v.customer_name}, {",\"customer_address\":", &v.customer_address},
        {",\"issued_on\":", &v.issued_on}, {",\"due_on\":", &v.due_on}, {",\"status\":", &v.status},
        {",\"notes\":", &v.notes}};
    for (const auto& [key, text] : texts) {
      out.append(key);
      append_json_string(out, *text);
    }
    serialize_line_list(out, v.lines, false);
    out.append(",\"subtotal\":");
    append_int(out, v.subtotal);
    out.append(",\"tax\":");
    append_int(out, v.tax);
    out.append(",\"total\":");
    append_int(out, v.total);
    out.append(",\"paid\":");
    append_int(out, v.paid);
    out.append(",\"balance\":");
    append_int(out, v.balance);
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

const std::string& document() {
  static const std::string text = write_ledger(ledger());
  return text;
}

const Json& document_value() {
  // Parsed from the fixed writer's text, so the generic writers and `dump` write the same content
  // the fixed writer did.
  static const Json value = nlohmann::json::parse(document());
  return value;
}

void BM_ParseOurs(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = parse_json(text);
    benchmark::DoNotOptimize(value);
  }
  // Throughput counted on the input text's size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteFixedRecordsOurs(benchmark::State& state) {
  const Ledger& l = ledger();
  for (auto _ : state) {
    auto text = write_ledger(l);
    benchmark::DoNotOptimize(text);
  }
  // Counted on the same document size as the parse benchmarks, so all five byte rates share one
  // scale.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BM_WriteGenericOurs(benchmark::State& state) {
  const Json& value = document_value();
  for (auto _ : state) {
    auto text = write_json(value);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BM_DumpNlohmann(benchmark::State& state) {
  const Json& value = document_value();
  for (auto _ : state) {
    auto text = value.dump();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

// Several repetitions, reported by their median, so one cold or disturbed run does not decide.
#define QUILLON_JSON_BENCHMARK(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
QUILLON_JSON_BENCHMARK(BM_ParseOurs);
QUILLON_JSON_BENCHMARK(BM_ParseNlohmann);
QUILLON_JSON_BENCHMARK(BM_WriteFixedRecordsOurs);
QUILLON_JSON_BENCHMARK(BM_WriteGenericOurs);
QUILLON_JSON_BENCHMARK(BM_DumpNlohmann);

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  // Build the document and its value before anything is timed, so no benchmark pays for them or for
  // the first touch of fresh memory.
  const auto size = quillon::document().size();
  (void)quillon::document_value();
  (void)quillon::parse_json(quillon::document());
  std::printf("document: %zu bytes\n", size);
  benchmark::Initialize(&argc, argv);
  // Exits with 1 when arguments are left that the benchmark library did not recognise.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
