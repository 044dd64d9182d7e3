/*
 * Turns the JSON "mutation" argument into a Mutation variant, taking either an object with a
 * "kind" member or an array whose first element is the kind and whose remaining elements are the
 * fields in order. The kind text maps to a MutationKind by its position in kKindNames. dispatch
 * then picks the Body specialization for that variant, and that Body gives the field names and
 * reads each field by its index. Any failure is wrapped with the argument key and command name
 * before it is returned.
 */
#include "database/mutation.h"

#include <array>
#include <cstddef>

namespace quillon {
namespace {

// Each name's position is cast to a MutationKind and is also looked up by a Mutation's variant
// index, so this order must match both.
constexpr std::array<std::string_view, 7> kKindNames = {"SaveCustomer", "SaveInvoice", "IssueInvoice", "CancelInvoice",
                                                         "AddPayment",   "AddExpense",  "ReverseExpense"};

using FieldResult = std::expected<void, std::string>;

// One variant's body: its field names in declaration order and how each is read.
template <typename Variant>
struct Body;

// On failure the target is left untouched.
FieldResult read_text_into(std::string& target, const Json& value) {
  auto text = read_json_text(value);
  if (!text) return std::unexpected(text.error());
  target = std::move(*text);
  return {};
}

template <>
struct Body<SaveCustomer> {
  static constexpr std::array<std::string_view, 1> kFields = {"customer"};
  static FieldResult read(SaveCustomer& v, std::size_t, const Json& value) {
    auto customer = deserialize_customer(value);
    if (!customer) return std::unexpected(customer.error());
    v.customer = std::move(*customer);
    return {};
  }
};

template <>
struct Body<SaveInvoice> {
  static constexpr std::array<std::string_view, 1> kFields = {"invoice"};
  static FieldResult read(SaveInvoice& v, std::size_t, const Json& value) {
    auto invoice = deserialize_invoice_input(value);
    if (!invoice) return std::unexpected(invoice.error());
    v.invoice = std::move(*invoice);
    return {};
  }
};

template <>
struct Body<IssueInvoice> {
  static constexpr std::array<std::string_view, 1> kFields = {"id"};
  static FieldResult read(IssueInvoice& v, std::size_t, const Json& value) { return read_text_into(v.id, value); }
};

template <>
struct Body<CancelInvoice> {
  static constexpr std::array<std::string_view, 2> kFields = {"id", "reason"};
  static FieldResult read(CancelInvoice& v, std::size_t i, const Json& value) {
    // Index 0 is "id". Any other index is "reason", matching kFields.
    return read_text_into(i == 0 ? v.id : v.reason, value);
  }
};

template <>
struct Body<AddPayment> {
  static constexpr std::array<std::string_view, 6> kFields = {"request_id", "invoice_id", "amount", "paid_on", "method", "reference"};
  static FieldResult read(AddPayment& v, std::size_t i, const Json& value) {
    // This pointer table must list the members in the same order as kFields, since `i` indexes
    // both.
    std::string* fields[] = {&v.request_id, &v.invoice_id, &v.amount, &v.paid_on, &v.method, &v.reference};
    return read_text_into(*fields[i], value);
  }
};

template <>
struct Body<AddExpense> {
  static constexpr std::array<std::string_view, 6> kFields = {"request_id", "description", "category", "amount", "paid_on", "method"};
  static FieldResult read(AddExpense& v, std::size_t i, const Json& value) {
    std::string* fields[] = {&v.request_id, &v.description, &v.category, &v.amount, &v.paid_on, &v.method};
    return read_text_into(*fields[i], value);
  }
};

template <>
struct Body<ReverseExpense> {
  static constexpr std::array<std::string_view, 2> kFields = {"id", "reason"};
  static FieldResult read(ReverseExpense& v, std::size_t i, const Json& value) {
    return read_text_into(i == 0 ? v.id : v.reason, value);
  }
};

// Object form: members in ascending key order (the tag skipped), then the first missing
// field in declaration order.
template <typename Variant>
std::expected<Mutation, std::string> read_object_body(const Json::object_t& members) {
  constexpr auto& fields = Body<Variant>::kFields;
  Variant variant;
  std::array<bool, fields.size()> filled{};
  for (const auto& [key, value] : members) {
    // Members that match no field name are skipped without error.
    if (key == "kind") continue;  // the tag, already read
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (key != fields[i]) continue;
      if (filled[i]) return std::unexpected(duplicate_field_message(fields[i]));
      if (auto ok = Body<Variant>::read(variant, i, value); !ok) return std::unexpected(ok.error());
      filled[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Missing fields are reported only after every present field has been read, so a bad present
    // value wins over a missing one.
    if (!filled[i]) return std::unexpected(missing_field_message(fields[i]));
  }
  return Mutation(std::move(variant));
}

// Array form: the elements after the tag, by position.
template <typename Variant>
std::expected<Mutation, std::string> read_array_body(const Json::array_t& elements, std::string_view name) {
  constexpr auto& fields = Body<Variant>::kFields;
  // The caller guarantees a non-empty array, so this never underflows. The tag itself is not
  // counted.
  const std::size_t present = elements.size() - 1;
  Variant variant;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A short array fails at the first absent position, after the earlier fields were read.
    // Example: ["CancelInvoice","x"] gives present 1 and fails at i = 1, expecting 2 elements.
    if (i >= present) {
      std::string expected = "struct variant Mutation::" + std::string(name) + " with " + std::to_string(fields.size()) +
                             (fields.size() == 1 ? " element" : " elements");
      return std::unexpected(invalid_length_message(present, expected));
    }
    if (auto ok = Body<Variant>::read(variant, i, elements[i + 1]); !ok) return std::unexpected(ok.error());
  }
  // Extra elements are checked only after all expected fields have been read.
  if (present > fields.size()) {
    const std::string expected =
        fields.size() == 1 ? std::string("1 element in sequence") : std::to_string(fields.size()) + " elements in sequence";
    return std::unexpected(invalid_length_message(present, expected));
  }
  return Mutation(std::move(variant));
}

std::expected<MutationKind, std::string> read_tag(const Json& tag) {
  const auto* text = tag.get_ptr<const std::string*>();
  // A tag that is not a string is reported as a type error before any name lookup.
  if (text == nullptr) return std::unexpected(invalid_type_message(tag, "variant identifier"));
  return visit_mutation_kind(*text);
}

template <typename Reader>
std::expected<Mutation, std::string> dispatch(MutationKind kind, Reader&& reader) {
  // Turns the runtime kind into a compile-time variant type by calling the reader's templated call
  // operator.
  switch (kind) {
    case MutationKind::kSaveCustomer: return reader.template operator()<SaveCustomer>();
    case MutationKind::kSaveInvoice: return reader.template operator()<SaveInvoice>();
    case MutationKind::kIssueInvoice: return reader.template operator()<IssueInvoice>();
    case MutationKind::kCancelInvoice: return reader.template operator()<CancelInvoice>();
    case MutationKind::kAddPayment: return reader.template operator()<AddPayment>();
    case MutationKind::kAddExpense: return reader.template operator()<AddExpense>();
    case MutationKind::kReverseExpense: return reader.template operator()<ReverseExpense>();
  }
  // Reached only for a value outside the enumerators.
  return std::unexpected(std::string("unknown variant"));
}

std::expected<Mutation, std::string> read_mutation_value(const Json& value) {
  if (const auto* object = value.get_ptr<const Json::object_t*>()) {
    const auto tag = object->find("kind");
    if (tag == object->end()) return std::unexpected(missing_field_message("kind"));
    // The tag decides before any field is looked at.
    auto kind = read_tag(tag->second);
    if (!kind) return std::unexpected(kind.error());
    return dispatch(*kind, [&]<typename Variant>() { return read_object_body<Variant>(*object); });
  }
  if (const auto* array = value.get_ptr<const Json::array_t*>()) {
    // An empty array has no tag, so it is reported like an object without "kind".
    if (array->empty()) return std::unexpected(missing_field_message("kind"));
    auto kind = read_tag(array->front());
    if (!kind) return std::unexpected(kind.error());
    return dispatch(*kind, [&]<typename Variant>() { return read_array_body<Variant>(*array, mutation_kind_name(*kind)); });
  }
  return std::unexpected(invalid_type_message(value, "internally tagged enum Mutation"));
}

}  // namespace

// Unknown tags are refused with a message listing all seven names.
std::expected<MutationKind, std::string> visit_mutation_kind(std::string_view tag) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (tag == kKindNames[i]) return static_cast<MutationKind>(i);
  }
  return std::unexpected(unknown_variant_message(tag, {kKindNames[0], kKindNames[1], kKindNames[2], kKindNames[3],
                                                       kKindNames[4], kKindNames[5], kKindNames[6]}));
}

// The kind's numeric value indexes kKindNames directly.
std::string_view mutation_kind_name(MutationKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// Uses the variant's alternative index, so the Mutation alternatives must follow kKindNames order.
std::string_view mutation_kind_name(const Mutation& mutation) { return kKindNames[mutation.index()]; }

std::expected<Mutation, std::string> deserialize_mutation(const Json& arguments) {
  const auto* object = arguments.get_ptr<const Json::object_t*>();
  // The default iterator is never compared, because the test below checks for a null object first.
  const auto member = object == nullptr ? Json::object_t::const_iterator() : object->find(kMutationKey);
  // A non-object argument and a missing key both produce the same missing-key message.
  if (object == nullptr || member == object->end()) {
    return std::unexpected(invalid_args_message(kMutationKey, kMutateCommand, missing_args_key_message(kMutateCommand, kMutationKey)));
  }
  auto mutation = read_mutation_value(member->second);
  if (!mutation) return std::unexpected(invalid_args_message(kMutationKey, kMutateCommand, mutation.error()));
  return mutation;
}

std::string mutation_bytes_payload_error() {
  // Only builds the message. It inspects no input.
  return invalid_args_message(kMutationKey, kMutateCommand, bytes_payload_message(kMutateCommand, kMutationKey));
}

}  // namespace quillon
