// The one request value of the `mutate` command and its reader from the command's JSON arguments.
// Checks shape only (which change, every field present with the right JSON type), never content.
#pragma once

#include "common/json.h"
#include "database/records.h"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace quillon {

struct SaveCustomer {
  Customer customer;
  bool operator==(const SaveCustomer&) const = default;
};
struct SaveInvoice {
  InvoiceInput invoice;
  bool operator==(const SaveInvoice&) const = default;
};
struct IssueInvoice {
  std::string id;
  bool operator==(const IssueInvoice&) const = default;
};
struct CancelInvoice {
  std::string id;
  std::string reason;
  bool operator==(const CancelInvoice&) const = default;
};
struct AddPayment {
  std::string request_id;
  std::string invoice_id;
  std::string amount;
  std::string paid_on;
  std::string method;
  std::string reference;
  bool operator==(const AddPayment&) const = default;
};
struct AddExpense {
  std::string request_id;
  std::string description;
  std::string category;
  std::string amount;
  std::string paid_on;
  std::string method;
  bool operator==(const AddExpense&) const = default;
};
struct ReverseExpense {
  std::string id;
  std::string reason;
  bool operator==(const ReverseExpense&) const = default;
};

// Alternatives in declaration order; the order of the names in the unknown-variant message.
using Mutation = std::variant<SaveCustomer, SaveInvoice, IssueInvoice, CancelInvoice, AddPayment, AddExpense, ReverseExpense>;

enum class MutationKind { kSaveCustomer, kSaveInvoice, kIssueInvoice, kCancelInvoice, kAddPayment, kAddExpense, kReverseExpense };

inline constexpr std::string_view kMutateCommand = "mutate";
inline constexpr std::string_view kMutationKey = "mutation";

// The variant named exactly by `tag`, or "unknown variant `{}`, expected one of ...".
std::expected<MutationKind, std::string> visit_mutation_kind(std::string_view tag);
std::string_view mutation_kind_name(MutationKind kind);
std::string_view mutation_kind_name(const Mutation& mutation);

// Reads the `mutation` member of the `mutate` command's arguments. Every failure is
// "invalid args `mutation` for command `mutate`: {reason}".
std::expected<Mutation, std::string> deserialize_mutation(const Json& arguments);
// The answer when the arguments arrived as raw bytes instead of JSON.
std::string mutation_bytes_payload_error();

}  // namespace quillon
