/*
 * Applies one change from a Mutation inside a single database transaction. apply_mutation opens
 * the transaction, apply_variant sends the request to the one handler for its alternative, and
 * each handler runs its input checks before any write, then writes its rows and finally an audit
 * row through write_audit. Handlers return an Applied, and the first failure ends the handler with
 * that message. apply_mutation rolls back on any failure and also on a replay, so only a fresh,
 * fully successful change is committed.
 */
#include "database/mutation_engine.h"

#include "common/text.h"
#include "database/field_checks.h"
#include "database/records.h"
#include "database/ledger.h"
#include "database/workspace_database.h"

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillon {
namespace {

// What a variant produced: the id to answer, and whether it wrote anything (a replay writes nothing).
struct Applied {
  // The record id answered to the caller; on a replay it is the id of the row stored by the
  // earlier request.
  std::string id;
  // Set only by add_payment and add_expense, when request_id matches a stored row with the same
  // details.
  bool replayed = false;
};

using Step = std::expected<void, std::string>;
using Result = std::expected<Applied, std::string>;

// DbError values go through database_error for their message; plain messages pass through
// unchanged. Returning std::unexpected lets each handler return it as a Result directly.
std::unexpected<std::string> fail(const DbError& error) { return std::unexpected(database_error(error)); }
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// An empty customer.id inserts a new customer and any other id updates that row. All checks run
// before the first write, in order, and the first one that fails supplies the message.
Result save_customer(Connection& connection, const Customer& customer) {
  if (auto image = check_image_data_url(customer.image); !image) {
    return fail(std::move(image.error()));
  }
  if (auto name = require_text(customer.name, 120); !name) {
    return fail(std::move(name.error()));
  }
  // Both limits apply to the untrimmed input. Email is measured in bytes, address in characters,
  // so a 250-byte email padded with 5 spaces is rejected even though it would be 250 bytes after
  // trimming.
  if (customer.email.size() > 254 || count_characters(customer.address) > 1000) {
    return fail("Contact details are too long.");
  }
  if (!is_valid_email(customer.email)) {
    return fail("Enter a valid email.");
  }
  // Only name and email are stored trimmed; address is stored exactly as given.
  std::string name(trim_white_space(customer.name));
  std::string email(trim_white_space(customer.email));

  std::string id;
  if (!customer.id.empty()) {
    auto changed = connection.execute("UPDATE customers SET name=?1,email=?2,address=?3 WHERE id=?4", name, email,
                           customer.address, customer.id);
    if (!changed) {
      return fail(changed.error());
    }
    // Zero changed rows means no customer has that id; the update path never creates one.
    if (*changed != 1) {
      return fail("Customer not found.");
    }
    id = customer.id;
  } else {
    auto inserted = connection.insert_returning_id(
        "INSERT INTO customers(name,email,address) VALUES(?1,?2,?3) RETURNING id", name, email,
        customer.address);
    if (!inserted) {
      return fail(inserted.error());
    }
    id = std::move(*inserted);
  }

  // An empty image deletes any stored image for the customer. A non-empty one is upserted on
  // customer_id, so the same id keeps a single image row and a later save replaces it.
  auto image_row =
      customer.image.empty()
          ? connection.execute("DELETE FROM customer_images WHERE customer_id=?1", id)
          : connection.execute(
                    "INSERT INTO customer_images(customer_id,image) VALUES(?1,?2) ON CONFLICT(customer_id) DO UPDATE "
                    "SET image=excluded.image",
                    id, customer.image);
  if (!image_row) {
    return fail(image_row.error());
  }
  if (auto audit = write_audit(connection, "customer", id, "saved"); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{std::move(id)};
}

// An empty invoice.id creates a draft; any other id edits an existing draft. Dates, notes, lines
// and the customer are all checked before anything is written.
Result save_invoice(Connection& connection, const InvoiceInput& invoice) {
  if (!is_valid_date(invoice.issued_on) || !is_valid_date(invoice.due_on)) {
    return fail("Choose a valid date.");
  }
  // Equal dates pass, so an invoice may be due on its issue day.
  if (invoice.due_on < invoice.issued_on) {
    return fail("Due date cannot be before invoice date.");
  }
  // Notes are limited in bytes, not characters.
  if (invoice.notes.size() > 4000) {
    return fail("Notes are too long.");
  }
  // Totals come from the lines alone, so a bad line is reported before the customer lookup.
  auto totals = compute_invoice_totals(invoice.lines);
  if (!totals) {
    return fail(std::move(totals.error()));
  }

  auto customer = find_customer(connection, invoice.customer_id);
  if (!customer) {
    return fail(customer.error());
  }
  // The lookup succeeded but found no customer with that id.
  if (!*customer) {
    return fail("Choose an existing customer.");
  }

  std::string lines = encode_lines_json(invoice.lines);

  std::string id;
  if (!invoice.id.empty()) {
    // The customer's current name and address are copied into the invoice row. The status='Draft'
    // condition makes an issued or cancelled invoice give the same refusal as an unknown id.
    auto changed = connection.execute(
                           "UPDATE invoices SET customer_id=?1,customer_name=?2,customer_address=?3,issued_on=?4,"
                           "due_on=?5,notes=?6,lines=?7,subtotal=?8,tax=?9,total=?10 WHERE id=?11 AND status='Draft'",
                           invoice.customer_id, (*customer)->name, (*customer)->address, invoice.issued_on, invoice.due_on,
                           invoice.notes, lines, totals->subtotal, totals->tax, totals->total, invoice.id);
    if (!changed) {
      return fail(changed.error());
    }
    if (*changed != 1) {
      return fail("Only an existing draft can be edited.");
    }
    id = invoice.id;
  } else {
    auto inserted = insert_draft_invoice(connection, DraftInvoice{invoice.customer_id, **customer, invoice.issued_on,
                                                                   invoice.due_on, invoice.notes, lines,
                                                                   totals->subtotal, totals->tax, totals->total});
    if (!inserted) {
      return fail(inserted.error());
    }
    id = std::move(*inserted);
  }
  if (auto audit = write_audit(connection, "invoice", id, "draft saved"); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{std::move(id)};
}

// One conditional UPDATE both checks and changes the status, so zero rows covers an unknown id and
// a non-draft invoice alike.
Result issue_invoice(Connection& connection, const IssueInvoice& request) {
  auto changed = connection.execute("UPDATE invoices SET status='Issued' WHERE id=?1 AND status='Draft'", request.id);
  if (!changed) {
    return fail(changed.error());
  }
  if (*changed != 1) {
    return fail("Only a draft can be issued.");
  }
  if (auto audit = write_audit(connection, "invoice", request.id, "issued"); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{request.id};
}

Result cancel_invoice(Connection& connection, const CancelInvoice& request) {
  if (auto reason = require_text(request.reason, 500); !reason) {
    return fail(std::move(reason.error()));
  }
  // Cancelling is allowed only from Draft or Issued, and only while no payment row refers to the
  // invoice. All three conditions sit in one statement, so there is no gap between the check and
  // the write.
  auto changed = connection.execute(
                         "UPDATE invoices SET status='Cancelled' WHERE id=?1 AND status IN ('Draft','Issued') AND NOT "
                         "EXISTS(SELECT 1 FROM payments WHERE invoice_id=?1)",
                         request.id);
  if (!changed) {
    return fail(changed.error());
  }
  if (*changed != 1) {
    return fail(
        "Only an unpaid active invoice can be cancelled. Paid invoices require a credit/refund workflow.");
  }
  // The audit action carries the reason, e.g. reason "duplicate" gives "cancelled: duplicate".
  std::string action = "cancelled: ";
  action += request.reason;
  if (auto audit = write_audit(connection, "invoice", request.id, action); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{request.id};
}

// The order is field checks, then the replay lookup by request_id, then the invoice checks, then
// the insert.
Result add_payment(Connection& connection, const AddPayment& request) {
  if (auto request_id = require_text(request.request_id, 100); !request_id) {
    return fail(std::move(request_id.error()));
  }
  auto amount = parse_amount(request.amount, 2);
  if (!amount) {
    return fail(std::move(amount.error()));
  }
  // Zero parses but is still refused, so only positive amounts reach the database.
  if (*amount == 0) {
    return fail("Amount must be greater than zero.");
  }
  if (auto date = require_date(request.paid_on); !date) {
    return fail(std::move(date.error()));
  }
  if (auto method = check_payment_method(request.method); !method) {
    return fail(std::move(method.error()));
  }
  if (request.reference.size() > 200) {
    return fail("Reference too long.");
  }

  {
    // The replay lookup comes before the balance check. A retry of a payment that used up the
    // whole balance is therefore answered with the stored id instead of failing the balance rule.
    auto found = connection.find_row(
        "SELECT id,invoice_id,amount,paid_on,method,reference FROM payments WHERE request_id=?1", request.request_id);
    if (!found) {
      return fail(found.error());
    }
    if (*found) {
      auto stored = (*found)->columns<std::string, std::string, std::int64_t, std::string, std::string, std::string>();
      if (!stored) {
        return fail(stored.error());
      }
      auto& [id, invoice_id, stored_amount, paid_on, method, reference] = *stored;
      // The amount is compared as the parsed integer and every other field as raw text; request_id
      // itself is the lookup key.
      if (invoice_id == request.invoice_id && stored_amount == *amount && paid_on == request.paid_on &&
          method == request.method && reference == request.reference) {
        return Applied{std::move(id), true};
      }
      // A reused request_id with any differing field is refused rather than recording a second
      // payment.
      return fail("Request already used with different payment details.");
    }
  }

  std::tuple<std::string, std::int64_t, std::string> invoice;
  {
    auto found = connection.find_row("SELECT status,total,issued_on FROM invoices WHERE id=?1", request.invoice_id);
    if (!found) {
      return fail(found.error());
    }
    if (!*found) {
      return fail("Invoice not found.");
    }
    auto read = (*found)->columns<std::string, std::int64_t, std::string>();
    if (!read) {
      return fail(read.error());
    }
    invoice = std::move(*read);
  }
  const auto& [status, total, issued_on] = invoice;
  auto paid = sum_invoice_payments(connection, request.invoice_id);
  if (!paid) {
    return fail(paid.error());
  }
  // total and paid come from CHECKed columns of this file; the subtraction is still kept overflow-free.
  std::int64_t balance = 0;
  bool balance_known = !__builtin_sub_overflow(total, *paid, &balance);
  // All four rules share one message. With total 10000 and paid 7500 the balance is 2500, so
  // amount 2500 passes and 2501 fails. paid_on is compared with issued_on as text, so a payment on
  // the issue day is accepted.
  if (status != "Issued" || !balance_known || *amount > balance || request.paid_on < issued_on) {
    return fail("Payment requires an issued invoice, a date on or after issuance, and an amount within its balance.");
  }

  auto inserted = connection.insert_returning_id(
                                      "INSERT INTO payments(request_id,invoice_id,amount,paid_on,method,reference) "
                                      "VALUES(?1,?2,?3,?4,?5,?6) RETURNING id",
                                      request.request_id, request.invoice_id, *amount, request.paid_on,
                                      request.method, request.reference);
  if (!inserted) {
    return fail(inserted.error());
  }
  if (auto audit = write_audit(connection, "payment", *inserted, "recorded"); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{std::move(*inserted)};
}

// Mirrors add_payment without an invoice: field checks, then a replay check by request_id, then
// the insert. parse_positive_amount takes the place of the separate zero check.
Result add_expense(Connection& connection, const AddExpense& request) {
  if (auto request_id = require_text(request.request_id, 100); !request_id) {
    return fail(std::move(request_id.error()));
  }
  if (auto description = require_text(request.description, 240); !description) {
    return fail(std::move(description.error()));
  }
  if (auto category = require_category(request.category); !category) {
    return fail(std::move(category.error()));
  }
  auto amount = parse_positive_amount(request.amount);
  if (!amount) {
    return fail(std::move(amount.error()));
  }
  if (auto date = require_date(request.paid_on); !date) {
    return fail(std::move(date.error()));
  }
  if (auto method = check_payment_method(request.method); !method) {
    return fail(std::move(method.error()));
  }

  {
    auto found = connection.find_row(
        "SELECT id,description,category,amount,paid_on,method FROM expenses WHERE request_id=?1", request.request_id);
    if (!found) {
      return fail(found.error());
    }
    if (*found) {
      auto stored = (*found)->columns<std::string, std::string, std::string, std::int64_t, std::string, std::string>();
      if (!stored) {
        return fail(stored.error());
      }
      auto& [id, description, category, stored_amount, paid_on, method] = *stored;
      // Every stored field except the id must equal the request for this to count as a replay.
      if (description == request.description && category == request.category && stored_amount == *amount &&
          paid_on == request.paid_on && method == request.method) {
        return Applied{std::move(id), true};
      }
      return fail("Request already used with different expense details.");
    }
  }

  auto inserted = connection.insert_returning_id(
                                      "INSERT INTO expenses(request_id,description,category,amount,paid_on,method) "
                                      "VALUES(?1,?2,?3,?4,?5,?6) RETURNING id",
                                      request.request_id, request.description, request.category, *amount,
                                      request.paid_on, request.method);
  if (!inserted) {
    return fail(inserted.error());
  }
  if (auto audit = write_audit(connection, "expense", *inserted, "recorded"); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{std::move(*inserted)};
}

Result reverse_expense(Connection& connection, const ReverseExpense& request) {
  if (auto reason = require_text(request.reason, 500); !reason) {
    return fail(std::move(reason.error()));
  }
  // The reversed=0 condition makes a second reversal of the same expense fail. The row is kept and
  // marked with its reason, not deleted.
  auto changed =
      connection.execute("UPDATE expenses SET reversed=1,reason=?1 WHERE id=?2 AND reversed=0", request.reason,
              request.id);
  if (!changed) {
    return fail(changed.error());
  }
  if (*changed != 1) {
    return fail("Expense not found or already voided.");
  }
  std::string action = "voided erroneous entry: ";
  action += request.reason;
  if (auto audit = write_audit(connection, "expense", request.id, action); !audit) {
    return fail(std::move(audit.error()));
  }
  return Applied{request.id};
}

// Dispatches on the variant's alternative. The static_assert in the last branch stops the build if
// Mutation gains an alternative without its own branch, instead of sending it to reverse_expense.
Result apply_variant(Connection& connection, const Mutation& mutation) {
  return std::visit(
      [&](const auto& request) -> Result {
        using Request = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Request, SaveCustomer>) {
          return save_customer(connection, request.customer);
        } else if constexpr (std::is_same_v<Request, SaveInvoice>) {
          return save_invoice(connection, request.invoice);
        } else if constexpr (std::is_same_v<Request, IssueInvoice>) {
          return issue_invoice(connection, request);
        } else if constexpr (std::is_same_v<Request, CancelInvoice>) {
          return cancel_invoice(connection, request);
        } else if constexpr (std::is_same_v<Request, AddPayment>) {
          return add_payment(connection, request);
        } else if constexpr (std::is_same_v<Request, AddExpense>) {
          return add_expense(connection, request);
        } else {
          static_assert(std::is_same_v<Request, ReverseExpense>);
          return reverse_expense(connection, request);
        }
      },
      mutation);
}

}  // namespace

std::expected<std::string, std::string> apply_mutation(Connection& connection, Mutation mutation) {
  auto transaction = Transaction::begin(connection);
  if (!transaction) {
    return std::unexpected(database_error(transaction.error()));
  }
  Result applied = apply_variant(connection, mutation);
  if (!applied) {
    // Undoes any writes the handler made before failing, e.g. a customer row already updated when
    // the image write fails.
    transaction->rollback();
    return std::unexpected(std::move(applied.error()));
  }
  // A replay wrote nothing, so rolling back loses nothing. The stored id is still answered as a
  // success.
  if (applied->replayed) {
    transaction->rollback();
    return std::move(applied->id);
  }
  // If the commit fails, only the database error is returned and the id is not.
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(database_error(committed.error()));
  }
  return std::move(applied->id);
}

}  // namespace quillon
