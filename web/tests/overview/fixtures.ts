// The shell's ledger rows, with invoice numbers following their ids (id '8' is INV-00008).
import type { InvoiceRow } from '../../src/lib/types';
import { invoice as ledgerInvoice } from '../shell/fixtures';

export { expense, payment, snapshot as snapshotOf } from '../shell/fixtures';

export function invoice(fields: Partial<InvoiceRow> & { id: string }): InvoiceRow {
  return ledgerInvoice({ number: `INV-${fields.id.padStart(5, '0')}`, ...fields });
}
